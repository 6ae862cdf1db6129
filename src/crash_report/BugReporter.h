#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "ReportedException.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class HttpsTransfer;
class MySignalHandlerMBS;
class MyGlobalExceptionHandlerMBS;
namespace CrashHandOver {
struct Record;
}

// What a failed process handed over about itself to the report-only process.
struct HandedOverState {
  qint64 pid = 0;
  double runTimeSeconds = 0;
  QString kvList;     // as App::kvListString gives it
  QString recentLog;  // as HalvCore::readRecentLog gives it
  qint64 objectCount = 0;
};

// The crash report window, and the class-level entry points that turn every
// fatal failure into one such window followed by the end of the program with
// exit status 1: unhandled exceptions of event handlers (through App::notify),
// the nine signals and uncaught exceptions (std::terminate).
//
// A fault signal or an uncaught exception leaves the process unfit to show a
// window; it is handed over to a fresh process of the program started in its
// report-only mode (ReportOnlyMain), which shows the report for it. SIGTERM,
// SIGALRM and exceptions that reached the event dispatch are reported by the
// program itself.
class BugReporter : public QDialog {
  Q_OBJECT
 public:
  BugReporter();
  ~BugReporter() override;

  // ---- Instance properties ----------------------------------------------------
  bool HaveInternet = false;
  QString ReasonText;
  QString iDetails;
  QStringList BackTraceLines;

  // ---- Controls, in their order of creation --------------------------------------
  QLabel* Status = nullptr;
  QPushButton* SendButton = nullptr;
  QTimer* Timer1 = nullptr;
  HttpsTransfer* sock = nullptr;
  QTabWidget* Tab = nullptr;
  QLineEdit* iCompany = nullptr;
  QLabel* LabelCompany = nullptr;
  QLineEdit* iComputer = nullptr;
  QLabel* LabelComputer = nullptr;
  QLineEdit* iProduct = nullptr;
  QLabel* LabelProduct = nullptr;
  QComboBox* iClassification = nullptr;
  QLabel* LabelClassification = nullptr;
  QLabel* LabelComment = nullptr;
  QPlainTextEdit* iComment = nullptr;
  QPushButton* CancelButton = nullptr;
  QLabel* StepLabel = nullptr;
  QPlainTextEdit* iSteps = nullptr;
  QLineEdit* iEmail = nullptr;
  QLabel* LabelEmail = nullptr;
  QLabel* LabelName = nullptr;
  QLineEdit* iName = nullptr;
  QLabel* Reason = nullptr;
  QPlainTextEdit* iDescription = nullptr;
  QLabel* StaticText4 = nullptr;
  QLabel* ContactInfo = nullptr;
  QLabel* THanks = nullptr;

  // ---- The window ------------------------------------------------------------------
  // Appends the eleven classification rows and selects the empty one.
  void SetClassificationBugReport();
  // "2024-03-05 14:07:09"; "n/a" without a date.
  static QString DateString(const std::optional<QDateTime>& date);

  void SendButton_Action();
  void Timer1_Action();
  void Tab_Open();
  void iComputer_Open();
  void iProduct_Open();
  void CancelButton_Action();
  void reject() override;

  // ---- Details ---------------------------------------------------------------------
  // Collects the details block into iDetails (and the system log).
  void SetDetails(const ReportedException* error);
  static QString log(const QString& text);
  static QString FormatMemory(double bytes);

  // ---- Report, sending and saving ----------------------------------------------------
  QStringList MakeReport() const;
  void CheckSending();
  void DoSend();
  void DoSave();
  void sock_Connected();
  void sock_Error(qint64 code);
  void sock_PageReceived(const QString& url, qint64 httpStatus, const QByteArray& headers,
                         const QByteArray& content);
  static QString GetExceptionName(const ReportedException& error);
  // The socket's error numbers that the handler tells apart.
  static constexpr qint64 kErrorLostConnection = 102;
  static constexpr qint64 kErrorNameResolution = 103;
  // Where reports go: KORVEL_REPORT_URL, else the build's address.
  static QString ReportURL();
  // The five host names of the reachability test: KORVEL_REACHABILITY_HOSTS
  // (comma-separated), else the build's.
  static QStringList ReachabilityHosts();

  // ---- Capture (class-level) -------------------------------------------------------------
  static void init();
  // Called by App::notify's catch block (so the exception is current).
  static bool UnhandledException(const std::exception* error);
  static bool UnhandledException(const ReportedException& error);
  static void UnhandledExceptionTimerAction(quint64 handOver);
  static void ShowExceptionReporter(const QString& reason, const QStringList& lines);
  template <typename T>
  static QString GetObjectClassName(const T& object) {
    return demangledName(typeid(object).name());
  }
  // Ends the process with this exit status.
  [[noreturn]] static void ExitMBS(int code);

  // The report-only mode: true when argv asks for it; then ReportOnlyMain
  // shows the report of the failed process and returns the exit status.
  static bool IsReportOnlyLaunch(int argc, char** argv);
  static int ReportOnlyMain(int argc, char** argv);
  // The state a failed process handed over; none in the running program.
  static const std::optional<HandedOverState>& handedOverState();
  // What a failed process's record says of its state.
  static HandedOverState StateFromRecord(const CrashHandOver::Record& record);

  // Class-level members.
  static std::unique_ptr<char[]> buf;
  static std::optional<ReportedException> DelayedException;
  static quint64 delayedTimer;  // the pending hand-over's number; 0 for none
  static std::unique_ptr<MyGlobalExceptionHandlerMBS> MyGlobalExceptionHandler;
  static std::unique_ptr<MySignalHandlerMBS> MySignalHandler;
  static constexpr qsizetype kReserveBytes = 0x100000;

 protected:
  void resizeEvent(class QResizeEvent* event) override;
  void showEvent(class QShowEvent* event) override;

 private:
  static QString demangledName(const char* name);
  void createControls();
  void placeControls();
  // Where each control stays when the window is resized.
  struct Anchored {
    QWidget* control;
    QRect initial;  // window coordinates at 600 x 420
    bool left, top, right, bottom;
  };
  std::vector<Anchored> anchored;
};
