// The screen chooser: the miniature of the screens, the click that chooses
// one, and the restart of a connected Framepicker on the new screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "FramepickerPeer.h"
#include "core/PrefManager.h"
#include "device/link/Korvel.h"
#include "platform/MsTimer.h"
#include "platform/Screens.h"
#include "selection_link/DisplaySelectorControl.h"
#include "selection_link/FramepickerIPC.h"
#include "support/FramepickerStandIn.h"
#include "support/LogCapture.h"
#include "windows/PreferenceWindow.h"

namespace {

const QRgb kWhite = 0xFFFFFFFF;
const QRgb kBlack = 0xFF000000;
const QRgb kFrame = 0xFF666666;
const QRgb kChosen = 0xFF628BB6;
const QRgb kOther = 0xFF8BA0B5;

const QVector<Screens::Screen> kOneScreen{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)}};
// The main screen, and one to its left that is less tall.
const QVector<Screens::Screen> kTwoScreens{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)},
                                           {QRect(-1280, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024)}};

class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrefManager::InitPrefs(QStringLiteral("chooser-tests"));
    PrefManager::SetPref(QStringLiteral("active-screen"), QStringLiteral("null"));
    FramepickerIPC::selectionScreen = 0;
  }
  void TearDown() override { Screens::setFake(std::nullopt); }
};

TEST_F(ChooserTest, OneScreenFillsTheWidthOfThePanel) {
  Screens::setFake(kOneScreen);
  DisplaySelectorControl chooser;
  EXPECT_EQ(chooser.size(), QSize(480, 320));
  EXPECT_DOUBLE_EQ(chooser.scaleRatio, 0.234375);
  EXPECT_EQ(chooser.screenPicture.size(), QSize(450, 253));
  EXPECT_EQ(QPoint(chooser.screenPicturePosX, chooser.screenPicturePosY), QPoint(15, 33));
  const QImage& b = chooser.buffer;
  const struct {
    int x, y;
    QRgb colour;
  } pixels[] = {
      {0, 0, kFrame},    {479, 319, kFrame},  {1, 1, kWhite},      {14, 32, kWhite},
      {15, 33, kBlack},  {464, 285, kBlack},  {465, 286, kWhite},  // the screen's outline
      {100, 36, kWhite}, {100, 39, kBlack},                        // the menu-bar strip, 7 high
      {100, 200, kChosen},
  };
  for (const auto& p : pixels) EXPECT_EQ(b.pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;
  // Framepicker's icon, centred, its top 20 below the screen's top.
  int iconTop = -1;
  for (int y = 40; y < 100 && iconTop < 0; ++y)
    if (b.pixel(240, y) != kChosen) iconTop = y;
  EXPECT_GE(iconTop, 33 + 20);
  EXPECT_LE(iconTop, 33 + 20 + 6);
}

TEST_F(ChooserTest, TwoScreensAtTheirPlacesAndTheChosenOneMarked) {
  Screens::setFake(kTwoScreens);
  FramepickerIPC::selectionScreen = 1;
  DisplaySelectorControl chooser;
  EXPECT_DOUBLE_EQ(chooser.scaleRatio, 0.140625);
  EXPECT_EQ(chooser.screenPicture.size(), QSize(450, 151));
  EXPECT_EQ(QPoint(chooser.screenPicturePosX, chooser.screenPicturePosY), QPoint(15, 84));
  const QImage& b = chooser.buffer;
  const struct {
    int x, y;
    QRgb colour;
  } pixels[] = {
      {15 + 180, 84 + 100, kBlack},   {15 + 181, 84 + 100, kOther},  // the main screen's left edge
      {15 + 300, 84 + 3, kWhite},     {15 + 300, 84 + 7, kOther},    // its menu-bar strip
      {15 + 449, 84 + 150, kBlack},                                  // its bottom right corner
      {15 + 30, 84 + 100, kChosen},   {15 + 30, 84 + 143, kBlack},   // the second screen
      {15 + 30, 84 + 147, kWhite},                                   // below it
  };
  for (const auto& p : pixels) EXPECT_EQ(b.pixel(p.x, p.y), p.colour) << p.x << ", " << p.y;

  // A screen index that names no screen: nothing is marked.
  FramepickerIPC::selectionScreen = 2;
  chooser.Update();
  EXPECT_EQ(b.pixel(15 + 30, 84 + 100), kOther);
}

TEST_F(ChooserTest, DarkAppearanceDarkensOnlyTheBackground) {
  Screens::setFake(kOneScreen);
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  QApplication::setPalette(dark);
  DisplaySelectorControl chooser;
  QApplication::setPalette(light);
  EXPECT_EQ(chooser.buffer.pixel(1, 1), 0xFF333333);
  EXPECT_EQ(chooser.buffer.pixel(0, 0), kFrame);
  EXPECT_EQ(chooser.buffer.pixel(100, 200), kChosen);
}

TEST_F(ChooserTest, AClickChoosesTheScreenUnderIt) {
  Screens::setFake(kTwoScreens);
  const struct {
    const char* name;
    QPoint click;
    qint64 chosen;  // -1: nothing happens
  } cases[] = {
      {"the second screen", {105, 156}, 1},
      {"the main screen", {400, 150}, 0},
      {"the border between them: the first in order", {15 + 180, 150}, 0},
      {"the margin", {5, 5}, -1},
      {"below the shorter screen", {105, 84 + 149}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    FramepickerIPC::selectionScreen = 1 - std::max<qint64>(c.chosen, 0);
    PrefManager::SetPref(QStringLiteral("active-screen"), QStringLiteral("null"));
    const qint64 before = FramepickerIPC::selectionScreen;
    DisplaySelectorControl chooser;
    chooser.MouseUp(c.click.x(), c.click.y());
    if (c.chosen < 0) {
      EXPECT_EQ(FramepickerIPC::selectionScreen, before);
      EXPECT_EQ(PrefManager::GetPref(QStringLiteral("active-screen")), "null");
      EXPECT_TRUE(log.lines.isEmpty());
    } else {
      EXPECT_EQ(FramepickerIPC::selectionScreen, c.chosen);
      EXPECT_EQ(PrefManager::GetPref(QStringLiteral("active-screen")), QString::number(c.chosen));
      EXPECT_EQ(log.lines, QStringList{"INFO: Selected Screen: " + QString::number(c.chosen)});
      // the miniature shows the new choice at once
      const QPoint inside = c.chosen == 1 ? QPoint(45, 184) : QPoint(400, 184);
      EXPECT_EQ(chooser.buffer.pixel(inside), kChosen);
    }
  }
}

// A connected Framepicker is stopped and, a quarter second later by the
// timer, started again for the same device; it learns the new screen when it
// connects.
TEST_F(ChooserTest, ChoosingWhileConnectedRestartsFramepickerOnTheNewScreen) {
  Screens::setFake(kTwoScreens);
  FramepickerStandIn framepicker;
  FakeClock clock;
  const auto device = std::make_shared<Korvel>();
  DisplaySelectorControl chooser;
  FramepickerIPC::SelectorActivate(device);
  auto first = std::make_unique<FramepickerPeer>();
  ASSERT_TRUE(first->start());
  EXPECT_EQ(first->read(10).at(4), 0);

  chooser.MouseUp(105, 156);
  EXPECT_EQ(first->read(5).toHex(' ').toUpper(), "05 01 01 F0 09");
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
  // the old connection is let go: its end cannot reset the link meanwhile
  EXPECT_TRUE(FramepickerIPC::Listen.isNull());
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kStarting);
  first.reset();  // it quits
  clock.advance(FramepickerIPC::kRestartPauseMs - 1);
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
  clock.advance(1);
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kStarting);
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), device);

  FramepickerPeer second;
  ASSERT_TRUE(second.start());
  EXPECT_EQ(second.read(10).at(4), 1);
}

// Between the stop and the new start there is no connection: a colour
// picked then is kept and reaches the new Framepicker when it connects.
TEST_F(ChooserTest, ColourPickedWhileFramepickerRestartsWaitsForTheNewConnection) {
  Screens::setFake(kTwoScreens);
  FramepickerStandIn framepicker;
  FakeClock clock;
  FramepickerIPC::selectionFrameColor = FramepickerIPC::kDefaultFrameColor;
  const auto device = std::make_shared<Korvel>();
  PreferenceWindow settings;
  auto* chooser = new DisplaySelectorControl();
  settings.PlaceScreenChooser(chooser, [chooser] { chooser->Update(); });
  FramepickerIPC::SelectorActivate(device);
  auto first = std::make_unique<FramepickerPeer>();
  ASSERT_TRUE(first->start());
  first->read(10);

  chooser->MouseUp(105, 156);
  EXPECT_EQ(first->read(5).toHex(' ').toUpper(), "05 01 01 F0 09");
  clock.advance(FramepickerIPC::kRestartPauseMs / 2);
  EXPECT_NO_THROW(settings.ColorPicker1_ColorSelected(QColor(0x12, 0x34, 0x56)));
  EXPECT_EQ(FramepickerIPC::selectionFrameColor, 0x123456u);
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("frameColor")), "&h00123456");
  first.reset();

  clock.advance(FramepickerIPC::kRestartPauseMs / 2);
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), device);
  FramepickerPeer second;
  ASSERT_TRUE(second.start());
  EXPECT_EQ(second.read(10).toHex(' ').toUpper(), "0A 01 01 F4 01 00 12 34 56 63");
}

TEST_F(ChooserTest, ChoosingWhileNotConnectedOnlyStoresTheScreen) {
  Screens::setFake(kTwoScreens);
  FramepickerStandIn framepicker;
  FakeClock clock;
  DisplaySelectorControl chooser;
  chooser.MouseUp(105, 156);
  EXPECT_EQ(FramepickerIPC::selectionScreen, 1);
  EXPECT_EQ(clock.activeTimers(), 0);
  EXPECT_TRUE(FramepickerIPC::TaviListener.isNull());
}

}  // namespace
