// The preference file: the user's preferences as the program reads them at
// start-up (PrefManager on first use), then the values start-up takes from it
// (the main window's saved frame, the sort order, the simulated-devices
// switch, Framepicker's screen and colour), then a change written back.
#include <QDir>
#include <QFile>
#include <QWidget>

#include "FuzzSupport.h"
#include "core/PrefManager.h"
#include "platform/Paths.h"

namespace {
const QString kPrefFileName = QStringLiteral("com.ostrand-broadcast.korvel-control");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QWidget* mainWindow = [] {
    auto* window = new QWidget;
    window->setWindowTitle(QStringLiteral("Korvel Control"));
    return window;
  }();
  QDir().mkpath(Paths::preferencesFolder());
  const QString path = QDir(Paths::preferencesFolder()).filePath(kPrefFileName);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    qFatal("preference_file: cannot write %s", qPrintable(path));
  }
  file.close();

  PrefManager::InitPrefs(kPrefFileName);
  mainWindow->setGeometry(100, 100, 1000, 600);
  PrefManager::GetWindowPosition(mainWindow, true, QString());
  PrefManager::GetPrefInteger(QStringLiteral("KVListSortOrder"), 0);
  PrefManager::GetPrefBool(QStringLiteral("LoadSimulatedOnOpen"), false);
  PrefManager::GetPref(QStringLiteral("active-screen"));
  PrefManager::GetPref(QStringLiteral("frameColor"));
  PrefManager::SetPrefInt(QStringLiteral("KVListSortOrder"), 2);
  fuzz::settle();
  return 0;
}
