#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "NamedText.h"
#include "UpdaterEngine.h"

class CurlTransfer;
class MsTimer;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class UpdateDownload;

// The "Software Update" window: names the new version and the running one,
// shows the release notes and offers Install Update, Remind Me Later and Skip
// This Version. Install Update downloads the installer (UpdateDownload) with
// a progress bar and Cancel in the buttons' row, tests its length and MD5,
// writes it into a private folder and hands it to the desktop, then quits.
// One window at a time; closing it destroys it.
class UpdateWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr NamedText kUpdateWindowTitle{"UpdateWindow", "kUpdateWindowTitle", "Software Update"};
  static constexpr NamedText kNewUpdateAvailable{"UpdateWindow", "kNewUpdateAvailable",
                                                 "A new version of % is available!"};
  static constexpr NamedText kXIsAvailable{
      "UpdateWindow", "kXIsAvailable",
      "%1 %2 is now available\u2014you have %3. Would you like to download it now?"};
  static constexpr NamedText kReleaseNotesLabel{"UpdateWindow", "kReleaseNotesLabel", "Release notes:"};
  static constexpr NamedText kInstallUpdate{"UpdateWindow", "kInstallUpdate", "Install Update"};
  static constexpr NamedText kRemindMeLater{"UpdateWindow", "kRemindMeLater", "Remind Me Later"};
  static constexpr NamedText kSkipThisVersion{"UpdateWindow", "kSkipThisVersion", "Skip This Version"};
  static constexpr NamedText kCancel{"UpdateWindow", "kCancel", "Cancel"};
  static constexpr NamedText kNetworkError{"UpdateWindow", "kNetworkError",
                                           "Download failed with a network error."};
  static constexpr NamedText kFailedToDownloadFile{
      "UpdateWindow", "kFailedToDownloadFile", "Failed to download file. We got less bytes than we should."};
  static constexpr NamedText kFailedToDownloadFile2{
      "UpdateWindow", "kFailedToDownloadFile2", "Failed to download file. The file does not match the checksum."};
  static constexpr NamedText kFailedToWriteUpdater{
      "UpdateWindow", "kFailedToWriteUpdater", "Failed to write the updater to disc. No update was installed. "};
  static constexpr NamedText kFailedToLaunchUpdater{"UpdateWindow", "kFailedToLaunchUpdater",
                                                    "Failed to launch the updater. Error %"};

  static constexpr int kWidth = 600;
  static constexpr int kHeight = 400;
  static constexpr int kEnableCancelAfterMs = 2000;
  // Release notes larger than this are not shown.
  static constexpr qint64 kMaxReleaseNotesBytes = 1024 * 1024;

  // The one window, made on first use.
  static UpdateWindow* Instance();
  // Runs after a successful hand-over; the program's quit unless a test sets another.
  static void setQuitHandler(std::function<void()> handler);

  ~UpdateWindow() override;

  void Init(const QString& version, const QString& releaseNotesURL, const QString& downloadURL,
            qint64 length, const QString& checksum, const QString& appName);

  // User events.
  void InstallButton_Action();
  void LaterButton_Action();
  void SkipButton_Action();
  void CancelButton_Action();
  void EnableCancelButtonTimer_Action();

  // The download: started by Install Update; its body arrives here after a
  // transfer that ended without error and with status 200.
  void CURLStartDownload();
  void SockPageReceived(const QByteArray& content);
  // A free name for the installer inside folder: "install.exe", else
  // "install1.exe", "install2.exe", ...
  static QString FindTempFile(const QString& folder);

  bool isClosed() const { return closed; }

  // Where a control sits in the 600 x 400 content and which window edges it
  // keeps its distance to when the window is resized.
  enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
  struct Placement {
    QWidget* control;
    QRect base;
    int anchors;
  };

  QString DownloadURL;
  qint64 DownloadLength = 0;
  QString DownloadCheckSum;
  // The running download; none before Install Update and after it ended.
  std::shared_ptr<UpdateDownload> CURLForDownload;
  // The download's proxy, filled just before it starts.
  UpdaterEngine::ProxyHolder sock;

  QLabel* Info1 = nullptr;
  QLabel* Info2 = nullptr;
  QLabel* ReleaseNotesLabel = nullptr;
  QTextBrowser* web = nullptr;
  QPushButton* SkipButton = nullptr;
  QPushButton* LaterButton = nullptr;
  QPushButton* InstallButton = nullptr;
  QProgressBar* bar = nullptr;
  QPushButton* CancelButton = nullptr;
  std::unique_ptr<MsTimer> EnableCancelButtonTimer;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  UpdateWindow();
  void Event_Close();
  void loadReleaseNotes(const QString& address);
  // The folder the installer goes into: made once, private to this user.
  QString installerFolder();
  void quitProgram();
  // The desktop's opener has ended on the written installer: 0 quits the
  // program; any other code is a launch failure, told, and the window stays.
  void InstallerOpened(const QString& installer, int code);

  std::vector<Placement> placements;
  std::shared_ptr<CurlTransfer> releaseNotesTransfer;
  QString privateFolder;
  bool closed = false;
};
