#include <gtest/gtest.h>

#include <QPainter>

#include "framepicker/App.h"
#include "framepicker/Framepicker.h"
#include "framepicker/OutputControlWindow.h"
#include "framepicker/ScreenWatch.h"
#include "OverlayTestState.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"

namespace {
// A picture of the given size, transparent but for the rectangles given, at
// the given opacity.
QImage pictureWith(QSize size, const QVector<QRect>& visible, int alpha = 255) {
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  for (const QRect& r : visible) painter.fillRect(r, QColor(0x99, 0x66, 0xCC, alpha));
  return picture;
}

QRegion unionOf(const QVector<QRect>& rects) {
  QRegion region;
  for (const QRect& r : rects) region += r;
  return region;
}

TEST(OverlayVisibleRegion, ThePixelsThatShowAndNoOthers) {
  struct Case {
    const char* what;
    QVector<QRect> visible;
    int alpha;
  };
  const Case cases[] = {
      {"nothing", {}, 255},
      {"one pixel", {QRect(2, 1, 1, 1)}, 255},
      {"a faint pixel shows too", {QRect(2, 1, 1, 1)}, 1},
      {"two runs in one row", {QRect(0, 0, 2, 1), QRect(4, 0, 2, 1)}, 255},
      {"rows alike make one band", {QRect(1, 1, 2, 3)}, 255},
      {"a ring", {QRect(0, 0, 8, 1), QRect(0, 1, 1, 5), QRect(7, 1, 1, 5), QRect(0, 6, 8, 1)}, 128},
      {"the whole picture", {QRect(0, 0, 8, 7)}, 255},
      {"shapes that meet", {QRect(0, 0, 3, 3), QRect(2, 2, 4, 4), QRect(6, 0, 2, 1)}, 255},
  };
  for (const Case& c : cases) {
    const QRegion expected = unionOf(c.visible);
    const QRegion got = OverlayWindow::VisibleRegion(pictureWith(QSize(8, 7), c.visible, c.alpha));
    EXPECT_EQ(got, expected) << c.what;
    // The same rectangles as the toolkit's own region: canonical bands, nothing to spare.
    EXPECT_EQ(got.rectCount(), expected.rectCount()) << c.what;
  }
  EXPECT_TRUE(OverlayWindow::VisibleRegion(QImage()).isEmpty());
  // A picture without transparency shows whole.
  EXPECT_EQ(OverlayWindow::VisibleRegion(QImage(8, 7, QImage::Format_RGB32)), QRegion(0, 0, 8, 7));
}

// The overlay on a 1920 x 1080 screen with the frame 100..500 x 100..400 in
// 4:3, a compositor present or not.
class OverlayShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}});
    ScreenWatch::Forget();
    SetTestSelection(0xCC3333);
  }
  void TearDown() override {
    delete theApp()->myFramepicker.data();
    theApp()->myFramepicker = nullptr;
    theApp()->outputControlWin = nullptr;
    WindowSystem::clearFake();
    Screens::setFake(std::nullopt);
    ScreenWatch::Forget();
  }
  static Framepicker* shownOverlay() {
    theApp()->InitMyFramepicker();
    Framepicker* overlay = theApp()->myFramepicker;
    overlay->UpdateShow();
    return overlay;
  }
  static void compositor(bool running) {
    WindowSystem::Fake fake;
    fake.compositor = running;
    WindowSystem::setFake(fake);
  }
};

// Points of the screen: on the band, on a corner tab beyond it, on its
// half-transparent rim, in the crop window and far from the frame.
struct Point {
  const char* what;
  QPoint at;
  bool onFrame;
};
const Point kPoints[] = {
    {"left band", {90, 250}, true},         {"bottom band", {300, 414}, true},
    {"corner tab", {83, 88}, true},         {"rim outside the band", {84, 250}, true},
    {"crop window", {300, 250}, false},     {"crop window's first column", {99, 250}, false},
    {"far from the frame", {1500, 900}, false}, {"just beyond the rim", {80, 250}, false},
};

TEST_F(OverlayShapeTest, WithoutACompositorTheWindowIsShapedToTheFrame) {
  compositor(false);
  Framepicker* overlay = shownOverlay();
  EXPECT_TRUE(overlay->ShapedToPicture());
  EXPECT_EQ(overlay->mask(), OverlayWindow::VisibleRegion(overlay->ComposedImage()));
  for (const Point& p : kPoints) EXPECT_EQ(overlay->mask().contains(p.at), p.onFrame) << p.what;
}

TEST_F(OverlayShapeTest, WithACompositorTheWindowCoversTheScreen) {
  compositor(true);
  Framepicker* overlay = shownOverlay();
  EXPECT_FALSE(overlay->ShapedToPicture());
  EXPECT_TRUE(overlay->mask().isEmpty());
}

TEST_F(OverlayShapeTest, TheWarningIsPartOfTheShape) {
  compositor(false);
  theApp()->screenWidth = 1280;
  theApp()->screenHeight = 720;
  Framepicker* overlay = shownOverlay();
  // The red box stands above the frame's top-left corner, beyond the band.
  EXPECT_TRUE(overlay->mask().contains(QPoint(200, 80)));
}

TEST_F(OverlayShapeTest, TheShapeFollowsTheFrame) {
  compositor(false);
  Framepicker* overlay = shownOverlay();
  theApp()->cropLeft = 700;
  theApp()->cropRight = 1100;
  overlay->DrawFrame();
  overlay->Update();
  EXPECT_FALSE(overlay->mask().contains(QPoint(90, 250)));
  EXPECT_TRUE(overlay->mask().contains(QPoint(690, 250)));
}

TEST_F(OverlayShapeTest, FollowsACompositorThatStartsAndStops) {
  compositor(true);
  Framepicker* overlay = shownOverlay();
  compositor(false);
  EXPECT_TRUE(overlay->ShapedToPicture());
  EXPECT_TRUE(overlay->mask().contains(QPoint(90, 250)));
  EXPECT_FALSE(overlay->mask().contains(QPoint(300, 250)));
  compositor(true);
  EXPECT_FALSE(overlay->ShapedToPicture());
  EXPECT_TRUE(overlay->mask().isEmpty());
}

TEST_F(OverlayShapeTest, NothingToShowTakesNoPixel) {
  compositor(false);
  App* a = theApp();
  a->cropLeft = a->cropRight = a->cropTop = a->cropBottom = 0;
  Framepicker* overlay = shownOverlay();
  // An empty mask would mean no shape at all, a black screen.
  EXPECT_FALSE(overlay->mask().isEmpty());
  EXPECT_TRUE(overlay->mask().intersected(overlay->rect()).isEmpty());
}

TEST_F(OverlayShapeTest, WithoutAnXServerTheWindowCountsAsComposited) {
  // The tests' offscreen platform has no compositor to ask.
  Framepicker* overlay = shownOverlay();
  EXPECT_FALSE(overlay->ShapedToPicture());
  EXPECT_TRUE(overlay->mask().isEmpty());
}

TEST_F(OverlayShapeTest, EveryMappingOfEitherWindowAsksToKeepTheControlWindowInFront) {
  OutputControlWindow control;
  control.show();
  theApp()->outputControlWin = &control;
  QVector<std::pair<QWidget*, QWidget*>> asked;
  WindowSystem::Fake fake;
  fake.keptInFront = [&asked](QWidget* front, QWidget* behind) { asked.append(std::make_pair(front, behind)); };
  WindowSystem::setFake(fake);

  Framepicker* overlay = shownOverlay();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].first, &control);
  EXPECT_EQ(asked[0].second, overlay);
  // Presenting a shown overlay again maps nothing.
  overlay->UpdateShow();
  EXPECT_EQ(asked.size(), 1);
  // After a hide (a register recall) the overlay is mapped anew.
  overlay->Hide();
  overlay->UpdateShow();
  EXPECT_EQ(asked.size(), 2);
  // The control window shown again (restored after it was hidden) comes up
  // behind a mapped overlay unless asked again.
  control.hide();
  EXPECT_EQ(asked.size(), 2);
  control.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(asked.size(), 3);
  EXPECT_EQ(asked[2], std::make_pair(static_cast<QWidget*>(&control), static_cast<QWidget*>(overlay)));
  // Not while the overlay is hidden: its own mapping asks.
  overlay->Hide();
  control.hide();
  control.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(asked.size(), 3);
  overlay->UpdateShow();
  EXPECT_EQ(asked.size(), 4);
  // A replaced overlay (Ignore Clicks turned off) asks for itself.
  overlay->Close();
  theApp()->myFramepicker = nullptr;
  Framepicker* fresh = shownOverlay();
  ASSERT_EQ(asked.size(), 5);
  EXPECT_EQ(asked[4].second, fresh);
}

// Whatever the window manager does with the stacking, the control window's
// frame is no part of the overlay's shape: there the control window shows
// and takes the presses, with a compositor (the overlay otherwise covers the
// screen) and without (where the band crosses it). The cut-out follows the
// window when it moves, and goes while it is hidden or minimised.
TEST_F(OverlayShapeTest, TheControlWindowIsLeftOutOfTheOverlayWhereverItGoes) {
  for (const bool composited : {false, true}) {
    SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
    compositor(composited);
    // Across the frame's bottom band (rows 401 to 414, columns 86 to 514).
    OutputControlWindow control;
    control.setGeometry(200, 380, 400, 60);
    control.show();
    theApp()->outputControlWin = &control;
    Framepicker* overlay = shownOverlay();
    const QPoint bandUnderTheWindow(300, 405), windowOffTheBand(250, 390), leftBand(90, 250), farAway(1500, 900);
    const auto shape = [&] { return overlay->mask(); };
    EXPECT_FALSE(shape().contains(bandUnderTheWindow));
    EXPECT_FALSE(shape().contains(windowOffTheBand));
    EXPECT_TRUE(shape().contains(leftBand));
    EXPECT_TRUE(shape().contains(QPoint(190, 405))) << "the band beside the window";
    EXPECT_EQ(shape().contains(farAway), composited);
    EXPECT_EQ(overlay->ShapedToPicture(), !composited);

    // Moved onto the left band.
    control.move(60, 200);
    QCoreApplication::processEvents();
    EXPECT_FALSE(shape().contains(leftBand));
    EXPECT_TRUE(shape().contains(bandUnderTheWindow));
    EXPECT_EQ(shape().contains(windowOffTheBand), composited);

    // A new picture keeps the cut-out.
    theApp()->cropBottom = 380;
    overlay->DrawFrame();
    overlay->Update();
    EXPECT_FALSE(shape().contains(leftBand));

    // Hidden, then minimised: the overlay is whole again.
    const QRegion whole = composited ? QRegion() : OverlayWindow::VisibleRegion(overlay->ComposedImage());
    control.hide();
    EXPECT_EQ(shape(), whole);
    control.show();
    EXPECT_FALSE(shape().contains(leftBand));
    control.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_EQ(shape(), whole);

    theApp()->cropBottom = 400;
    delete overlay;
    theApp()->myFramepicker = nullptr;
  }
}
}  // namespace
