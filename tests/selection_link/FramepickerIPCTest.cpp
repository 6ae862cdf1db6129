#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/PrefManager.h"
#include "platform/Paths.h"
#include "platform/Screens.h"
#include "selection_link/FramepickerIPC.h"

namespace {

TEST(FramepickerIPC, InitReadsScreenAndColourPreferences) {
  PrefManager::InitPrefs("framepicker-ipc-test");
  Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055)},
                                            {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}});
  const struct {
    const char* screen;
    const char* color;
    qint64 expectedScreen;
    quint32 expectedColor;
  } cases[] = {
      {nullptr, nullptr, 0, 0x3F3F3F},         // nothing stored ("null")
      {"1", "&h00FF0000", 1, 0x00FF0000},      // the second screen, opaque red
      {"2", "&h7F00FF00", 0, 0x7F00FF00},      // an index past the last screen
      {"-1", "&hZZ", 0, 0x3F3F3F},             // neither parses
  };
  for (const auto& c : cases) {
    if (c.screen) PrefManager::SetPref("active-screen", c.screen);
    if (c.color) PrefManager::SetPref("frameColor", c.color);
    FramepickerIPC::taviAppStatus = FramepickerIPC::kConnected;
    FramepickerIPC::Init();
    EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
    EXPECT_EQ(FramepickerIPC::activeScreen, c.expectedScreen) << (c.screen ? c.screen : "null");
    EXPECT_EQ(FramepickerIPC::frameColor, c.expectedColor) << (c.color ? c.color : "null");
  }
  Screens::setFake(std::nullopt);
}

TEST(FramepickerIPC, QuitStopsOnlyOurOwnFramepicker) {
  // Two programs named Framepicker: ours in the resource folder, and a stranger's.
  QTemporaryDir resources, elsewhere;
  const QString ours = QDir(resources.path()).filePath("Framepicker");
  const QString theirs = QDir(elsewhere.path()).filePath("Framepicker");
  ASSERT_TRUE(QFile::copy("/bin/sleep", ours));
  ASSERT_TRUE(QFile::copy("/bin/sleep", theirs));
  Paths::setResourceFolderOverride(resources.path());
  QProcess ourProcess, theirProcess;
  ourProcess.start(ours, {"30"});
  theirProcess.start(theirs, {"30"});
  ASSERT_TRUE(ourProcess.waitForStarted());
  ASSERT_TRUE(theirProcess.waitForStarted());

  FramepickerIPC::QuitSelectionHelperApp();

  EXPECT_TRUE(ourProcess.waitForFinished(5000));
  EXPECT_EQ(theirProcess.state(), QProcess::Running);
  theirProcess.kill();
  theirProcess.waitForFinished();
  Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES));
}

}  // namespace
