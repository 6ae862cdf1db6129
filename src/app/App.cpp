#include "App.h"

#include <sys/prctl.h>

#include <QDir>
#include <QFile>

#include "MainWindow.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"

namespace {
App* g_app = nullptr;
constexpr char kProcessName[] = "Korvel Control";
}  // namespace

const QString App::ShortVersion = QStringLiteral("3.2.1");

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

std::shared_ptr<Korvel> App::GetKVByID(const QString&) const { return nullptr; }
void App::FindUnconnectedKorvels() {}
void App::LoadSimulatedKorvel(const QString&) {}
void App::RemoveKorvel(const std::shared_ptr<Korvel>&) {}
void App::Quit() { quit(); }

QString App::menuNameIconMap() {
  if (!menuNameIconMapText) {
    QFile file(QDir(Paths::resourceFolder()).filePath(QStringLiteral("menuNameIconMap.json")));
    menuNameIconMapText = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  return *menuNameIconMapText;
}
