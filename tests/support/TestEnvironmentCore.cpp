#include <QDir>

#include "TestEnvironment.h"
#include "platform/Paths.h"

bool prepareTestEnvironment(QTemporaryDir& home) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!home.isValid()) return false;
  for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const QString folder = home.filePath(QString::fromLatin1(var).toLower());
    QDir().mkpath(folder);
    qputenv(var, folder.toUtf8());
  }
  qputenv("HOME", home.path().toUtf8());
  return true;
}

void finishCoreTestEnvironment() { Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES)); }
