#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>

#include "app/App.h"
#include "app/MainWindow.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "platform/Paths.h"
#include "platform/ProcessList.h"
#include "support/LogCapture.h"

namespace {

// Writes the preference file as a previous run would have left it.
void storePreference(const QString& key, const QString& value) {
  QDir().mkpath(Paths::preferencesFolder());
  QFile file(QDir(Paths::preferencesFolder()).filePath("com.ostrand-broadcast.korvel-control"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
  file.write(QString("%1\n%2\n%3\n").arg(App::LongVersion(), key, value).toUtf8());
}

// Every widget made posts an event; GLib's loop pays a system call for each.
// The choice is the application's alone: programs it starts inherit nothing.
TEST(Startup, RunsOnQtsOwnEventLoopAndLeavesTheEnvironmentAsItFoundIt) {
  const QByteArray dispatcher = QAbstractEventDispatcher::instance()->metaObject()->className();
  EXPECT_FALSE(dispatcher.contains("Glib")) << dispatcher.constData();
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_NO_GLIB"));
}

TEST(Startup, OpensTheWindowMakesTheFoldersAndLoadsBundledSimulatedDevices) {
  storePreference("LoadSimulatedOnOpen", "True");
  // Whatever else runs on the machine, this is the only Korvel Control.
  ProcessList::setFake(QVector<ProcessList::Process>{{ProcessList::ownPid(), "Korvel Control"}});
  LogCapture log;
  ASSERT_TRUE(theApp()->Event_Open());
  ProcessList::setFake(std::nullopt);

  ASSERT_NE(theApp()->mainWin, nullptr);
  EXPECT_TRUE(theApp()->mainWin->isVisible());
  EXPECT_TRUE(QDir(theApp()->supportFolder).exists());
  EXPECT_TRUE(theApp()->supportFolder.endsWith("Ostrand Broadcast/Korvel Control"));
  EXPECT_TRUE(QDir(theApp()->cacheFolderItem).exists());
  EXPECT_TRUE(theApp()->cacheFolderItem.endsWith("com.ostrand-broadcast.korvel-control"));

  // Every bundled simulator file gives one simulated device with no running link.
  const int bundled = QDir(QDir(Paths::resourceFolder()).filePath("SimFiles"))
                          .entryList({"*.sim"}, QDir::Files).size();
  ASSERT_GT(bundled, 0);
  ASSERT_EQ(theApp()->connectedKorvels.size(), bundled);
  for (const auto& kv : theApp()->connectedKorvels) {
    EXPECT_TRUE(kv->simulated);
    EXPECT_FALSE(kv->commEnabled);
  }
  if (App::StageCode == App::kFinalStage) {
    EXPECT_EQ(HalvCore::logLevel, 3);
    EXPECT_FALSE(log.contains("INFO: App.Open()"));
  } else {
    EXPECT_EQ(HalvCore::logLevel, 1);
    EXPECT_TRUE(log.contains("INFO: App.Open()"));
  }
}

}  // namespace
