/*
 * Checks how PrefManager writes a window's outer frame and screen index to text preferences and
 * how it puts the window back, fitted to the screens that are there. Each test runs against faked
 * screens and a faked title bar height, with a preferences file named after the test, so results
 * do not depend on the desktop. Saving goes from content geometry to outer frame, restoring goes
 * the other way, and the expected numbers differ by the title bar. A restore that cannot use its
 * saved values must return false and leave the window where it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QWidget>
#include <map>

#include "core/PrefManager.h"
#include "core/WindowExtensions.h"
#include "platform/Paths.h"
#include "platform/Screens.h"
#include "platform/WindowFrame.h"

namespace {
// Saved values describe the outer frame, QWidget::geometry() the content. A content top of 122 is
// therefore saved as 100, and a content height of 578 as 600.
constexpr int kTitleBar = 22;

// Main screen with a 25-point panel above and a 55-point dock below; a second
// screen to its right without either.
const Screens::Screen kMain{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1000)};
const Screens::Screen kRight{QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};

class WindowPositionTest : public ::testing::Test {
 protected:
  // The file must be gone before InitPrefs reads it, otherwise values left by an earlier run would
  // count as saved.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fileName = QStringLiteral("com.example.window.") + QString::fromLatin1(info->name());
    QFile::remove(QDir(Paths::preferencesFolder()).filePath(fileName));
    PrefManager::InitPrefs(fileName);
    WindowFrame::setFakeTitleBarHeight(kTitleBar);
    Screens::setFake(QVector<Screens::Screen>{kMain, kRight});
    window.setWindowTitle(QStringLiteral("Main"));
  }
  // The fakes outlive the fixture, so they are taken back here to keep them out of later tests.
  void TearDown() override {
    WindowFrame::setFakeTitleBarHeight(std::nullopt);
    Screens::setFake(std::nullopt);
  }

  QString fileName;
  QWidget window;
};

TEST_F(WindowPositionTest, SaveStoresTheOuterFrameUnderTheTitle) {
  // Left 2000 lies on the second screen, which starts at 1920, hence screen index 1. The frame's
  // top is 122 - 22 = 100 and its height 578 + 22 = 600.
  window.setGeometry(2000, 122, 800, 578);
  EXPECT_TRUE(PrefManager::SetWindowPosition(&window, true));
  const std::map<QString, QString> expected{
      {QStringLiteral("Main-win-top"), QStringLiteral("100")},
      {QStringLiteral("Main-win-left"), QStringLiteral("2000")},
      {QStringLiteral("Main-win-width"), QStringLiteral("800")},
      {QStringLiteral("Main-win-height"), QStringLiteral("600")},
      {QStringLiteral("Main-win-screen"), QStringLiteral("1")},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(PrefManager::GetPref(key), value) << key.toStdString();
}

TEST_F(WindowPositionTest, SaveWithoutSizeKeepsAnOlderSavedSize) {
  // Planted before the save: a save without size must neither overwrite nor remove it.
  PrefManager::SetPref(QStringLiteral("Tools-win-width"), QStringLiteral("640"));
  window.setGeometry(10, 40, 300, 200);
  // The explicit name replaces the window title as the key prefix, so nothing may appear under
  // "Main".
  EXPECT_TRUE(PrefManager::SetWindowPosition(&window, false, QStringLiteral("Tools")));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("Tools-win-top")), QStringLiteral("18"));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("Tools-win-left")), QStringLiteral("10"));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("Tools-win-screen")), QStringLiteral("0"));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("Tools-win-width")), QStringLiteral("640"));
  // A key that was never stored reads back as the text "null", not as an empty string.
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("Tools-win-height")), QStringLiteral("null"));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("Main-win-top")), QStringLiteral("null"));
}

TEST_F(WindowPositionTest, SaveThenRestoreGivesTheSameFrame) {
  // The frame (2100, 278, 700 x 522) fits wholly on the second screen, so the restore has no
  // reason to move or shrink it.
  window.setGeometry(2100, 300, 700, 500);
  PrefManager::SetWindowPosition(&window, true);
  // Moved away first, so that a restore that did nothing would be noticed.
  window.setGeometry(5, 50, 100, 100);
  EXPECT_TRUE(PrefManager::GetWindowPosition(&window, true));
  EXPECT_EQ(window.geometry(), QRect(2100, 300, 700, 500));
}

struct RestoreCase {
  const char* name;
  // The map orders its keys by pointer, not by text. That is enough here because the entries are
  // only walked and each is stored under its own key.
  std::map<const char*, const char*> saved;  // key suffix -> value
  QVector<Screens::Screen> screens;
  bool withSize;
  // The expected return value. It is true as soon as the position is applied, even when a saved
  // size is missing or unusable.
  bool restored;
  QRect content;  // the window's content afterwards
};

// The main screen's usable area runs from 25 to 1025. A frame at top 900 with height 300 would end
// at 1200, so it moves up to 725 and its content starts at 747. A height of 1200 is cut to 1000,
// which leaves 978 for the content below a top of 47. On the second screen, which ends at 3200,
// left 2900 with width 800 becomes 2400. Left 5000 lies on no screen and is fitted to the main
// one: 1920 - 800 = 1120.
TEST_F(WindowPositionTest, RestoreAppliesAndFitsTheSavedFrame) {
  // The outer frame is (300, 300, 640 x 422), well inside the main screen, so a case that restores
  // nothing has to end with exactly this geometry.
  const QRect start(300, 322, 640, 400);
  const RestoreCase cases[] = {
      {"no screen saved", {{"top", "100"}, {"left", "100"}}, {kMain}, true, false, start},
      {"no top saved", {{"left", "100"}, {"screen", "0"}}, {kMain}, true, false, start},
      {"screen index gone", {{"top", "100"}, {"left", "100"}, {"screen", "1"}}, {kMain}, true, false, start},
      {"no number", {{"top", "abc"}, {"left", "100"}, {"screen", "0"}}, {kMain}, true, false, start},
      {"top beyond every integer", {{"top", "1e99"}, {"left", "100"}, {"screen", "0"}}, {kMain}, true, false, start},
      {"left far below any screen", {{"top", "100"}, {"left", "-3e12"}, {"screen", "0"}}, {kMain}, true, false, start},
      {"screen index beyond every integer", {{"top", "100"}, {"left", "100"}, {"screen", "-1e300"}}, {kMain}, true,
       false, start},
      {"size beyond any window: position only",
       {{"top", "100"}, {"left", "100"}, {"screen", "0"}, {"width", "800"}, {"height", "9e18"}},
       {kMain}, true, true, QRect(100, 122, 640, 400)},
      {"screen index present",
       {{"top", "100"}, {"left", "100"}, {"screen", "0"}, {"width", "800"}, {"height", "600"}},
       {kMain}, true, true, QRect(100, 122, 800, 578)},
      {"fractions drop toward zero",
       {{"top", "100.7"}, {"left", "99.9"}, {"screen", "0.5"}},
       {kMain}, false, true, QRect(99, 122, 640, 400)},
      {"size not asked for",
       {{"top", "100"}, {"left", "100"}, {"screen", "0"}, {"width", "800"}, {"height", "600"}},
       {kMain}, false, true, QRect(100, 122, 640, 400)},
      {"beyond every screen's right edge",
       {{"top", "100"}, {"left", "5000"}, {"screen", "1"}, {"width", "800"}, {"height", "600"}},
       {kMain, kRight}, true, true, QRect(1120, 122, 800, 578)},
      {"wider than the screen",
       {{"top", "100"}, {"left", "-50"}, {"screen", "0"}, {"width", "3000"}, {"height", "600"}},
       {kMain}, true, true, QRect(0, 122, 1920, 578)},
      {"above the usable area",
       {{"top", "0"}, {"left", "100"}, {"screen", "0"}},
       {kMain}, true, true, QRect(100, 47, 640, 400)},
      {"taller than the usable area",
       {{"top", "100"}, {"left", "100"}, {"screen", "0"}, {"width", "800"}, {"height", "1200"}},
       {kMain}, true, true, QRect(100, 47, 800, 978)},
      {"below the usable area",
       {{"top", "900"}, {"left", "100"}, {"screen", "0"}, {"width", "800"}, {"height", "300"}},
       {kMain}, true, true, QRect(100, 747, 800, 278)},
      {"size asked for but not saved: position and limits only",
       {{"top", "100"}, {"left", "100"}, {"screen", "0"}, {"width", "800"}},
       {kMain}, true, true, QRect(100, 122, 640, 400)},
      {"on the second screen",
       {{"top", "100"}, {"left", "2000"}, {"screen", "1"}, {"width", "800"}, {"height", "600"}},
       {kMain, kRight}, true, true, QRect(2000, 122, 800, 578)},
      {"past the second screen's right edge",
       {{"top", "100"}, {"left", "2900"}, {"screen", "1"}, {"width", "800"}, {"height", "600"}},
       {kMain, kRight}, true, true, QRect(2400, 122, 800, 578)},
  };
  int n = 0;
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The preferences are not reset between cases, so each case gets its own key prefix and cannot
    // see values saved for an earlier one.
    const QString name = QStringLiteral("W%1").arg(n++);
    for (const auto& [suffix, value] : c.saved)
      PrefManager::SetPref(name + QStringLiteral("-win-") + QString::fromLatin1(suffix),
                           QString::fromLatin1(value));
    Screens::setFake(c.screens);
    window.setGeometry(start);
    EXPECT_EQ(PrefManager::GetWindowPosition(&window, c.withSize, name), c.restored);
    EXPECT_EQ(window.geometry(), c.content);
  }
}

TEST_F(WindowPositionTest, AFileWithATopBeyondEveryIntegerRestoresNothing) {
  const QString stored = QDir(Paths::preferencesFolder()).filePath(fileName);
  // QFile::copy does not overwrite, so this relies on SetUp having removed the file.
  ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_TEST_DATA "/core/window-top-out-of-range.prefs"), stored));
  // Read again, because the InitPrefs call in SetUp ran before the copy was in place.
  PrefManager::InitPrefs(fileName);
  Screens::setFake(QVector<Screens::Screen>{kMain});
  window.setGeometry(300, 322, 640, 400);
  EXPECT_FALSE(PrefManager::GetWindowPosition(&window, true));
  EXPECT_EQ(window.geometry(), QRect(300, 322, 640, 400));
}

// The limits apply to the window's present size even when no size is restored. The frame of 2500 x
// 1522 shrinks to 1920 x 1000, which pulls left from 10 to 0 and top from 100 to 25, so the
// content starts at 47 and is 978 high.
TEST_F(WindowPositionTest, WideWindowFitsTheScreenItIsOnAfterAPositionOnlyRestore) {
  PrefManager::SetPref(QStringLiteral("Main-win-top"), QStringLiteral("100"));
  PrefManager::SetPref(QStringLiteral("Main-win-left"), QStringLiteral("10"));
  PrefManager::SetPref(QStringLiteral("Main-win-screen"), QStringLiteral("0"));
  Screens::setFake(QVector<Screens::Screen>{kMain});
  window.setGeometry(0, 0, 2500, 1500);
  EXPECT_TRUE(PrefManager::GetWindowPosition(&window, false));
  EXPECT_EQ(window.geometry(), QRect(0, 47, 1920, 978));
}
}  // namespace
