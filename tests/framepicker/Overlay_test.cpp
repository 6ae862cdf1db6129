/*
 * Checks the overlay that draws the crop frame over the output screen and lets the mouse drag it.
 * The tests set the selection in the shared App, have the overlay draw, and read single pixels
 * back from its composed image. Presses and releases go straight to MouseDown and MouseUp; the
 * movement between them comes from the heartbeat, which on each tick checks the picture size and
 * the screens and then follows the pointer. PollTest runs that heartbeat on a fake clock, with
 * fake screens, pointer and keys, so a test decides when a tick happens.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "core/PrefManager.h"
#include "framepicker/App.h"
#include "framepicker/Framepicker.h"
#include "framepicker/HeartBeatTimer.h"
#include "framepicker/ScreenWatch.h"
#include "OverlayTestState.h"
#include "platform/InputState.h"
#include "platform/MsTimer.h"
#include "platform/Screens.h"

namespace {
constexpr quint32 kFrameColour = 0x9966CC;
// The colour of a grabbed tab is a third of the frame colour in each channel: 99, 66 and CC become
// 33, 22 and 44.
constexpr quint32 kDarkened = 0x332244;

// Two screens side by side; the overlay starts on the first, and the device
// receives that screen's size.
class OverlayTest : public ::testing::Test {
 protected:
  // Screens and selection come first, because InitMyFramepicker sizes the overlay to the output
  // screen and draws the frame from the App's edges.
  void SetUp() override {
    setScreens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    SetTestSelection(kFrameColour);
    app()->InitMyFramepicker();
  }
  // The overlay, the fake pointer, the fake keys, the cursor and the screens are all global, so
  // whatever is left here would carry over into the next test.
  void TearDown() override {
    delete app()->myFramepicker.data();
    app()->myFramepicker = nullptr;
    Framepicker::fakePointer.reset();
    InputState::clearFake();
    App::SetMouseCursor(Qt::ArrowCursor);
    Screens::setFake(std::nullopt);
    ScreenWatch::Forget();
  }
  static void setScreens(const QVector<QRect>& rects) {
    QVector<Screens::Screen> screens;
    for (const QRect& r : rects) screens.append({r, r});
    Screens::setFake(screens);
    ScreenWatch::Forget();
  }
  static App* app() { return theApp(); }
  static Framepicker* overlay() { return theApp()->myFramepicker; }
  static QImage shown() { return overlay()->ComposedImage(); }
  static Qt::CursorShape cursor() {
    // Qt returns null when no override cursor is set, which counts as the plain arrow.
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
  }
};

// A pixel of the composed image back to its colour and opacity.
struct Seen {
  quint32 rgb;
  int alpha;
};
// The image holds colours already multiplied by their opacity, so each channel is divided by it
// again, with rounding. At opacity 217 a red of 153 is stored as 130, and (130 x 255 + 108) / 217
// gives 153 back. A fully transparent pixel has no colour to recover and returns early, which also
// avoids dividing by zero.
Seen at(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  const int a = qAlpha(p);
  if (a == 0) return {0, 0};
  const auto un = [a](int c) { return quint32(qMin(255, (c * 255 + a / 2) / a)); };
  return {(un(qRed(p)) << 16) | (un(qGreen(p)) << 8) | un(qBlue(p)), a};
}
constexpr int kOpaqueAtRest = 217;  // 255 x 0.85

// Allows a difference of 3 in each channel, as multiplying by the opacity and dividing again loses
// a little: 99 matches 9C but not 9D.
bool near(quint32 a, quint32 b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
  return true;
}

TEST_F(OverlayTest, CoversTheOutputScreenAndDrawsTheFrame) {
  EXPECT_EQ(overlay()->Width(), 1920);
  EXPECT_EQ(overlay()->Height(), 1080);
  EXPECT_DOUBLE_EQ(overlay()->Alpha(), Framepicker::kRestAlpha);
  EXPECT_FALSE(overlay()->IgnoreMouseClicks());
  const QImage image = shown();
  ASSERT_EQ(image.size(), QSize(1920, 1080));

  // The band covers columns 85 to 514 and rows 85 to 414, and the crop window starts at column 99,
  // so the probes sit on both sides of each border. The rim's 108 is half of the 217 at rest.
  struct Probe {
    const char* what;
    int x, y;
    quint32 rgb;
    int alpha;
  };
  // Frame 100..500 x 100..400: X = 99, Y = 99, W = 402, H = 302; the band is (85, 85, 430, 330).
  const Probe probes[] = {
      {"left band", 90, 250, kFrameColour, kOpaqueAtRest},
      {"right band", 510, 250, kFrameColour, kOpaqueAtRest},
      {"band's last row", 300, 414, kFrameColour, kOpaqueAtRest},
      {"inside the crop window", 300, 250, 0, 0},
      {"crop window's first column", 99, 250, 0, 0},
      {"crop window's last column", 500, 250, 0, 0},
      {"far outside", 1000, 900, 0, 0},
      {"half-transparent rim outside the band", 84, 250, 0xFFFFFF, 108},
      {"stripe across the band", 90, 103, kFrameColour, 135},
      {"corner tab beyond the band", 83, 88, kFrameColour, kOpaqueAtRest},
      {"no middle tab in 4:3", 300, 80, 0, 0},
  };
  for (const Probe& p : probes) {
    const Seen s = at(image, p.x, p.y);
    EXPECT_NEAR(s.alpha, p.alpha, 2) << p.what;
    // Where nothing is drawn the colour means nothing, so the opacity alone is compared.
    if (p.alpha > 0) {
      EXPECT_TRUE(near(s.rgb, p.rgb)) << p.what << ": " << std::hex << s.rgb;
    }
  }
}

TEST_F(OverlayTest, ManualHasMiddleTabsAndTheGrabbedTabIsDarker) {
  app()->aspect = 1;
  // Handle 3 is the top-right corner. It is set by hand here, without a press, so the opacity
  // stays at its resting value.
  overlay()->activeHandle = 3;
  overlay()->DrawFrame();
  overlay()->Update();
  const QImage image = shown();
  // The top tab's oval is at (288, 79).
  EXPECT_NEAR(at(image, 300, 82).alpha, kOpaqueAtRest, 2);
  EXPECT_TRUE(near(at(image, 300, 82).rgb, kFrameColour));
  EXPECT_NEAR(at(image, 82, 250).alpha, kOpaqueAtRest, 2);
  // The top-right tab (oval at (497, 79)) in the darker colour, inside and beyond the band.
  EXPECT_TRUE(near(at(image, 510, 90).rgb, kDarkened)) << std::hex << at(image, 510, 90).rgb;
  EXPECT_TRUE(near(at(image, 512, 81).rgb, kDarkened)) << std::hex << at(image, 512, 81).rgb;
  // The others keep the frame colour.
  EXPECT_TRUE(near(at(image, 88, 88).rgb, kFrameColour));
  EXPECT_TRUE(near(at(image, 510, 410).rgb, kFrameColour));
}

TEST_F(OverlayTest, WarnsWhenTheDeviceReceivesAnotherSize) {
  // Taken while the device's picture and the screen are both 1920 x 1080, so this image has no
  // warning and serves as the comparison.
  const QImage equal = shown();
  app()->screenWidth = 1280;
  app()->screenHeight = 720;
  overlay()->DrawFrame();
  overlay()->Update();
  const QImage differ = shown();
  // The red box stands above the frame's top-left corner, over the band and beyond it.
  EXPECT_EQ(at(equal, 110, 80).alpha, 0);
  const Seen box = at(differ, 109, 80);
  EXPECT_NEAR(box.alpha, kOpaqueAtRest, 2);
  // Any colour with full red passes, so the probe may hit the red box, something white on it, or a
  // blend of the two.
  EXPECT_TRUE(box.rgb == 0xFF3333 || box.rgb == 0xFFFFFF || (box.rgb >> 16) == 0xFF) << std::hex << box.rgb;
  // Row 92 runs through the band, so red pixels there show that the box is painted over the frame;
  // more than 100 of the 300 columns must be red.
  int red = 0;
  for (int x = 100; x < 400; ++x)
    if (near(at(differ, x, 92).rgb, 0xFF3333)) ++red;
  EXPECT_GT(red, 100);
}

TEST_F(OverlayTest, NoSelectionLeavesThePicturesAsTheyWere) {
  const QImage before = shown();
  // Four zero edges mean that there is no selection. DrawFrame then keeps the earlier picture; it
  // does not clear it.
  app()->cropLeft = app()->cropRight = app()->cropTop = app()->cropBottom = 0;
  overlay()->DrawFrame();
  overlay()->Update();
  EXPECT_EQ(shown(), before);
}

TEST_F(OverlayTest, EdgesFarBeyondTheScreenDrawWithoutHarm) {
  // The distance between these two edges does not fit into a qint64, so the drawing must limit the
  // edges before it calculates a width from them.
  app()->cropLeft = std::numeric_limits<qint64>::min();
  app()->cropRight = std::numeric_limits<qint64>::max();
  app()->cropTop = -5;
  app()->cropBottom = 3000;
  app()->aspect = 1;
  overlay()->DrawFrame();
  overlay()->Update();
  // The whole screen lies inside the crop window.
  EXPECT_EQ(at(shown(), 960, 540).alpha, 0);
}

TEST_F(OverlayTest, LockedPreferenceMakesItFaintAndClickThrough) {
  PrefManager::SetPref(QStringLiteral("selectFrameLock"), QStringLiteral("LOCKED"));
  // The preference is read in Init, so a change to it shows on an existing overlay after another
  // Init; case does not matter here either.
  overlay()->Init();
  EXPECT_TRUE(overlay()->IgnoreMouseClicks());
  EXPECT_DOUBLE_EQ(overlay()->Alpha(), Framepicker::kLockedAlpha);
  EXPECT_NEAR(at(shown(), 90, 250).alpha, 76, 2);  // 255 x 0.3
}

TEST_F(OverlayTest, InitFallsBackToTheMainScreen) {
  // There are two screens, so index 5 names none. Init writes the fallback back into the App,
  // where the poll and later calls read it.
  app()->outputScreen = 5;
  overlay()->Init();
  EXPECT_EQ(app()->outputScreen, 0);
  app()->outputScreen = 1;
  // The overlay already exists, so this call sets the same object up again, now for the second
  // screen.
  app()->InitMyFramepicker();
  EXPECT_EQ(overlay()->Width(), 1280);
  EXPECT_EQ(overlay()->Height(), 1024);
}

TEST_F(OverlayTest, PressAndReleaseWithoutMoving) {
  Framepicker* o = overlay();
  EXPECT_TRUE(o->MouseDown(500, 400, 0));
  EXPECT_EQ(o->status, 1);
  EXPECT_EQ(o->activeHandle, 8);
  EXPECT_DOUBLE_EQ(o->Alpha(), Framepicker::kDragAlpha);
  EXPECT_EQ(cursor(), Qt::SizeFDiagCursor);
  // The press records the edges as they were; a drag is worked out from these and not from the
  // previous step.
  EXPECT_EQ(o->previousCropRight, 500);

  EXPECT_TRUE(o->MouseUp(500, 400, 0));
  EXPECT_EQ(o->status, 0);
  EXPECT_EQ(o->activeHandle, 0);
  EXPECT_DOUBLE_EQ(o->Alpha(), Framepicker::kRestAlpha);
  EXPECT_EQ(cursor(), Qt::ArrowCursor);
  EXPECT_TRUE(near(at(shown(), 510, 410).rgb, kFrameColour));
}

// Manual is chosen because it has handles in the middle of the edges too. No heartbeat runs in
// this fixture, so the frame stays put between presses and all the points refer to the same edges.
TEST_F(OverlayTest, PressCursorsByHandle) {
  app()->aspect = 1;
  const struct {
    int x, y;
    Qt::CursorShape shape;
  } cases[] = {{100, 100, Qt::SizeFDiagCursor}, {300, 50, Qt::SizeVerCursor},   {500, 100, Qt::SizeBDiagCursor},
               {150, 250, Qt::SizeHorCursor},   {600, 250, Qt::SizeHorCursor},  {100, 400, Qt::SizeBDiagCursor},
               {300, 450, Qt::SizeVerCursor},   {500, 400, Qt::SizeFDiagCursor}, {200, 150, Qt::SizeAllCursor}};
  for (const auto& c : cases) {
    overlay()->MouseDown(c.x, c.y, 0);
    EXPECT_EQ(cursor(), c.shape) << c.x << "," << c.y;
    overlay()->MouseUp(c.x, c.y, 0);
  }
}

// The position is compared with that of the last redraw: the second call repeats (10, 10) and
// ignores the new right edge, until the third argument forces the redraw.
TEST_F(OverlayTest, SmartUpdateRedrawsOnlyForANewPosition) {
  overlay()->SmartUpdate(10, 10, false);
  const QImage drawn = shown();
  app()->cropRight = 700;
  overlay()->SmartUpdate(10, 10, false);
  EXPECT_EQ(shown(), drawn);
  overlay()->SmartUpdate(10, 10, true);
  EXPECT_NE(shown(), drawn);
  EXPECT_NEAR(at(shown(), 690, 250).alpha, 0, 0);
}

// Adds the heartbeat on a fake clock; advancing it by 25 ms is enough for one tick.
class PollTest : public OverlayTest {
 protected:
  void SetUp() override {
    // The clock must exist before the timer starts, or the timer would run on real time; TearDown
    // takes things apart in the opposite order, overlay first.
    clock = std::make_unique<FakeClock>();
    heartbeat = std::make_unique<HeartBeatTimer>();
    heartbeat->Start(App::kHeartbeatPeriodMs);
    OverlayTest::SetUp();
  }
  void TearDown() override {
    OverlayTest::TearDown();
    heartbeat.reset();
    clock.reset();
  }
  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<HeartBeatTimer> heartbeat;
};

TEST_F(PollTest, TicksWithoutAnOverlayDoNothing) {
  delete app()->myFramepicker.data();
  // A width of zero would end the program if an overlay existed, so this shows that the tick stops
  // before that check.
  app()->screenWidth = 0;
  clock->advance(1000);
  EXPECT_FALSE(app()->quitRequested);
}

TEST_F(PollTest, ZeroPictureSizeWaitsForTheFirstStatus) {
  // A null register mask means that no status has arrived yet, and until then a picture size of
  // zero is no reason to quit. Two zero bytes, set further down, count as a status with no
  // register stored.
  app()->activeRegister.reset();
  app()->screenWidth = 0;
  app()->screenHeight = 0;
  overlay()->UpdateShow();
  clock->advance(500);
  EXPECT_FALSE(app()->quitRequested);
  EXPECT_TRUE(overlay()->Visible());
  // The first status applied, still without a picture: the next tick ends the program.
  app()->activeRegister = QByteArray(2, '\0');
  clock->advance(25);
  EXPECT_TRUE(app()->quitRequested);
  EXPECT_EQ(app()->quitExitCode, 0);
  EXPECT_FALSE(overlay()->Visible());
}

TEST_F(PollTest, ZeroPictureSizeEndsEvenDuringADrag) {
  overlay()->MouseDown(300, 250, 0);
  // One dimension at zero is enough, and this check comes before the drag is followed.
  app()->screenHeight = 0;
  clock->advance(25);
  EXPECT_TRUE(app()->quitRequested);
}

TEST_F(PollTest, OutputScreenGoneEndsTheProgram) {
  app()->outputScreen = 1;
  app()->InitMyFramepicker();
  overlay()->UpdateShow();
  // The overlay sits on screen 1, and with a single screen left that index no longer exists.
  // Unlike Init, the poll does not fall back to the main screen but quits.
  setScreens({QRect(0, 0, 1920, 1080)});
  clock->advance(25);
  EXPECT_TRUE(app()->quitRequested);
  EXPECT_FALSE(overlay()->Visible());
}

TEST_F(PollTest, ScreenSizeChangeRebuildsTheOverlayAndEndsTheDrag) {
  overlay()->MouseDown(300, 250, 0);
  setScreens({QRect(0, 0, 2560, 1440), QRect(2560, 0, 1280, 1024)});
  clock->advance(25);
  EXPECT_FALSE(app()->quitRequested);
  EXPECT_EQ(overlay()->Width(), 2560);
  EXPECT_EQ(overlay()->Height(), 1440);
  // The drag is dropped because its recorded positions belong to the old screen size.
  EXPECT_EQ(overlay()->status, 0);
  EXPECT_EQ(overlay()->overlayContent.size(), QSize(2560, 1440));
}

TEST_F(PollTest, DragFollowsThePointerOnTheOutputScreen) {
  overlay()->MouseDown(500, 400, 0);
  Framepicker::fakePointer = QPoint(600, 500);
  clock->advance(25);
  // 4:3 bottom-right: R follows, B = 500 x 0.75 + 100.
  EXPECT_EQ(app()->cropRight, 600);
  // The width decides: the pointer's row 500 is not taken over, since 4:3 puts the bottom at 475.
  EXPECT_EQ(app()->cropBottom, 475);
  EXPECT_EQ(overlay()->lastX, 600);
  EXPECT_EQ(overlay()->lastY, 500);
  EXPECT_NEAR(at(shown(), 590, 250).alpha, 0, 0);

  // Off the output screen the frame stays.
  Framepicker::fakePointer = QPoint(2500, 500);
  // Column 2500 belongs to the second screen, so these ticks leave the selection alone but do not
  // end the drag.
  clock->advance(100);
  EXPECT_EQ(app()->cropRight, 600);
  // Back on it, the drag goes on from the press state.
  Framepicker::fakePointer = QPoint(700, 500);
  clock->advance(25);
  EXPECT_EQ(app()->cropRight, 700);
  // Calculated again from the fixed corner: (700 - 100) x 0.75 + 100 = 550.
  EXPECT_EQ(app()->cropBottom, 550);

  overlay()->MouseUp(700, 500, 0);
  Framepicker::fakePointer = QPoint(900, 900);
  clock->advance(100);
  EXPECT_EQ(app()->cropRight, 700);
}

TEST_F(PollTest, DragOnTheSecondScreenMeasuresFromItsCorner) {
  app()->outputScreen = 1;
  app()->screenWidth = 1280;
  app()->screenHeight = 1024;
  app()->aspect = 1;
  app()->InitMyFramepicker();
  overlay()->MouseDown(100, 250, 0);  // left edge
  ASSERT_EQ(overlay()->activeHandle, 4);
  // The pointer is given in desktop coordinates, while the press and the edges count from the
  // output screen's corner: 1960 - 1920 gives a left edge of 40. In Manual the right edge does not
  // follow.
  Framepicker::fakePointer = QPoint(1920 + 40, 300);
  clock->advance(25);
  EXPECT_EQ(app()->cropLeft, 40);
  EXPECT_EQ(app()->cropRight, 500);
}

TEST_F(PollTest, MoveWithShiftHoldsOneAxis) {
  InputState::Fake shiftHeld;
  shiftHeld.shift = true;
  InputState::setFake(shiftHeld);
  overlay()->MouseDown(300, 250, 0);
  // The pointer moved 60 across and 20 down. With Shift the larger movement wins, so the left edge
  // goes from 100 to 160 while the top stays, and lastY keeps the row of the press.
  Framepicker::fakePointer = QPoint(360, 270);
  clock->advance(25);
  EXPECT_EQ(app()->cropLeft, 160);
  EXPECT_EQ(app()->cropTop, 100);
  EXPECT_FALSE(overlay()->moveY);
  EXPECT_EQ(overlay()->lastY, 250);
}

TEST_F(PollTest, APointerHeldStillDrawsNoMore) {
  overlay()->MouseDown(500, 400, 0);
  Framepicker::fakePointer = QPoint(600, 500);
  clock->advance(25);
  const QImage drawn = shown();
  // A change that the drag step does not undo shows only with a redraw.
  app()->frameColor = 0x00FF00;
  clock->advance(250);
  EXPECT_EQ(shown(), drawn);
}

// A second call must keep the object, as other code may hold a pointer to it. The App's pointer
// turns null by itself when the overlay is deleted, which the ticks without an overlay rely on.
TEST(FramepickerApp, InitMyFramepickerKeepsOneOverlay) {
  theApp()->InitMyFramepicker();
  Framepicker* first = theApp()->myFramepicker;
  theApp()->InitMyFramepicker();
  EXPECT_EQ(theApp()->myFramepicker, first);
  delete first;
  EXPECT_EQ(theApp()->myFramepicker, nullptr);
}
}  // namespace
