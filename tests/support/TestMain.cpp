#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "platform/Paths.h"

// Every test binary runs headless and in a home of its own, so no test reads
// or writes the user's real preferences, caches or data.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  if (!home.isValid()) return 2;
  for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const QString folder = home.filePath(QString::fromLatin1(var).toLower());
    QDir().mkpath(folder);
    qputenv(var, folder.toUtf8());
  }
  qputenv("HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES));
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
