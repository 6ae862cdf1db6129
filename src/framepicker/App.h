#pragma once
#include <QApplication>
#include <QByteArray>
#include <QPointer>
#include <memory>
#include <optional>

class Framepicker;
class HeartBeatTimer;
class OutputControlWindow;

// Framepicker's application object: the selection state that every part of
// the program reads and writes, the overlay, the control window and the
// 25 ms heartbeat. Everything runs on the one event loop, so the fields need
// no locking.
class App : public QApplication {
  Q_OBJECT
 public:
  static constexpr int StageCode = KORVEL_STAGE_CODE;
  static constexpr int kFinalStage = 3;
  // The build number that the control window shows as "v…".
  static constexpr int NonReleaseVersion = 849;
  static constexpr int kHttpPort = 5201;
  static constexpr int kHeartbeatPeriodMs = 25;
  static inline const QString kPreferenceFile = QStringLiteral("com.ostrand-broadcast.framepicker");

  App(int& argc, char** argv);
  ~App() override;

  // The start-up sequence; false when a step failed and the later ones did not run.
  bool Event_Open();
  void Event_Activate();
  void Event_Deactivate();
  // Makes the overlay when there is none, then (re)initialises it for the
  // output screen.
  void InitMyFramepicker();
  void ReadPrefs() {}

  // Ends the program with the exit code. Tests see the request in
  // quitRequested; the event loop, when one runs, ends.
  void Quit(int exitCode);
  bool quitRequested = false;
  int quitExitCode = 0;

  // The application's mouse cursor: the arrow, or a shape that holds over
  // every window of the program until the arrow comes back.
  static void SetMouseCursor(Qt::CursorShape shape);

  // Selection state, edges in pixels of the output screen from its top-left corner.
  qint64 cropLeft = 0;
  qint64 cropRight = 0;
  qint64 cropTop = 0;
  qint64 cropBottom = 0;
  // 0 = 4:3, 1 = Manual, 2 = 16:9; -1 until the device's first status.
  qint64 aspect = 0;
  // The size of the picture that the device receives.
  qint64 screenWidth = 0;
  qint64 screenHeight = 0;
  // Bytes 17 and 18 of the latest status applied; none before the first.
  std::optional<QByteArray> activeRegister;
  // A status from the device has been applied (it alone sets activeRegister).
  bool StatusApplied() const { return activeRegister.has_value(); }
  qint64 outputScreen = 0;
  // 0xTTRRGGBB, TT the transparency (00 opaque).
  quint32 frameColor = 0x000000;

  QPointer<Framepicker> myFramepicker;
  OutputControlWindow* outputControlWin = nullptr;
  std::unique_ptr<HeartBeatTimer> myHeartbeat;

 private:
  void applicationStateChanged(Qt::ApplicationState state);
};

// The one application object.
App* theApp();
