#include "App.h"

#include <QCursor>
#include <QGuiApplication>

#include "Framepicker.h"
#include "HTTP.h"
#include "HeartBeatTimer.h"
#include "KorvelIPC.h"
#include "OutputControlWindowMac.h"
#include "core/HalvCore.h"
#include "core/PrefManager.h"
#include "platform/EventLoop.h"

App* theApp() { return static_cast<App*>(QCoreApplication::instance()); }

App::App(int& argc, char** argv) : QApplication(ChooseEventDispatcher(argc), argv) {
  RestoreEventLoopEnvironment();
  // The control window is the only ordinary window; its close ends the
  // program through its own handler, not through the last-window rule.
  setQuitOnLastWindowClosed(false);
  connect(this, &QGuiApplication::applicationStateChanged, this, &App::applicationStateChanged);
}

App::~App() {
  delete myFramepicker.data();
  delete outputControlWin;
}

bool App::Event_Open() {
  // The front-most state comes with the first window shown; nothing is shown yet.
  HalvCore::logLevel = StageCode < kFinalStage ? 1 : 3;
  PrefManager::InitPrefs(kPreferenceFile);
  ReadPrefs();
  aspect = -1;
  auto* window = new OutputControlWindowMac();
  outputControlWin = window;
  window->setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  KorvelIPC::Init();
  HTTP::Init(kHttpPort);
  myHeartbeat = std::make_unique<HeartBeatTimer>();
  myHeartbeat->Start(kHeartbeatPeriodMs);
  return true;
}

void App::applicationStateChanged(Qt::ApplicationState state) {
  if (state == Qt::ApplicationActive)
    Event_Activate();
  else
    Event_Deactivate();
}

void App::Event_Activate() {
  HalvCore::Log(1, QStringLiteral("Activated"));
  if (myFramepicker && myFramepicker->Visible()) myFramepicker->UpdateShow();
}

void App::Event_Deactivate() {
  HalvCore::Log(1, QStringLiteral("Deactivated"));
  if (myFramepicker && myFramepicker->Visible()) myFramepicker->UpdateShow();
}

void App::InitMyFramepicker() {
  if (!myFramepicker) {
    myFramepicker = new Framepicker(0, 0, 0, 0, true, true);
    // The overlay covers the whole screen: the control window, which may lie
    // on the same screen, stays in front of it so that its controls can be
    // clicked while the frame is shown.
    myFramepicker->setWindowInFront(outputControlWin);
  }
  myFramepicker->Init();
}

void App::Quit(int exitCode) {
  quitRequested = true;
  quitExitCode = exitCode;
  QCoreApplication::exit(exitCode);
}

void App::SetMouseCursor(Qt::CursorShape shape) {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (shape != Qt::ArrowCursor) QGuiApplication::setOverrideCursor(QCursor(shape));
}
