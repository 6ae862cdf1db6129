#include "App.h"

#include <sys/prctl.h>

#include "MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/SystemLog.h"

namespace {
App* g_app = nullptr;
constexpr char kProcessName[] = "Korvel Control";
}  // namespace

App* theApp() { return g_app; }

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  g_app = this;
  // The single-instance check walks /proc for this name.
  prctl(PR_SET_NAME, kProcessName, 0, 0, 0);
  SystemLog::open(QString::fromLatin1(kProcessName));
  Dialogs::installFromEnvironment();
}

App::~App() {
  ownedMainWin.reset();
  g_app = nullptr;
}

bool App::Event_Open() {
  ownedMainWin = std::make_unique<MainWindow>();
  mainWin = ownedMainWin.get();
  mainWin->show();
  return true;
}
