// The picture button: claimed presses report their end exactly once, however
// they end; unclaimed presses are ordinary clicks.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <functional>

#include "widgets/PictureButton.h"
#include "widgets/Pictures.h"

namespace {

struct Recorder {
  int downs = 0, drags = 0, ups = 0, actions = 0;
  bool claim = true;
  bool lastEndedByRelease = false;
};

class PictureButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(200, 200);
    button = new PictureButton(&window);
    button->setGeometry(10, 10, 32, 32);
    // The returned value decides the kind of press: true claims it, so its end goes to MouseUp,
    // and false leaves it an ordinary click that raises Action.
    button->MouseDown = [this](int, int) {
      ++rec.downs;
      return rec.claim;
    };
    button->MouseDrag = [this](int, int) { ++rec.drags; };
    button->MouseUp = [this](int, int) {
      ++rec.ups;
      // Read inside the callback, so the recorder keeps what the button says at the moment it
      // reports the end.
      rec.lastEndedByRelease = button->PressEndedByRelease();
    };
    QObject::connect(button, &PictureButton::Action, [this] { ++rec.actions; });
    window.show();
  }
  void press() { QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5)); }
  void release(QPoint at = QPoint(5, 5)) { QTest::mouseRelease(button, Qt::LeftButton, {}, at); }

  QWidget window;
  PictureButton* button = nullptr;
  Recorder rec;
};

TEST_F(PictureButtonTest, ClaimedPressReportsDragAndReleaseButNoAction) {
  press();
  EXPECT_TRUE(button->PressClaimed());
  EXPECT_TRUE(button->isDown());
  // The point lies well outside the 32-pixel button, yet a claimed press still gets its drag and
  // its release there.
  QTest::mouseMove(button, QPoint(150, 150));
  release(QPoint(150, 150));
  EXPECT_EQ(rec.downs, 1);
  // A lower bound, since the test does not depend on how many moves are delivered.
  EXPECT_GE(rec.drags, 1);
  EXPECT_EQ(rec.ups, 1);
  EXPECT_TRUE(rec.lastEndedByRelease);
  EXPECT_EQ(rec.actions, 0);
  EXPECT_FALSE(button->PressClaimed());
  EXPECT_FALSE(button->isDown());
}

TEST_F(PictureButtonTest, UnclaimedPressIsAClick) {
  rec.claim = false;
  press();
  release();
  EXPECT_EQ(rec.ups, 0);
  EXPECT_EQ(rec.actions, 1);
  // Released away from the button: no click.
  press();
  release(QPoint(150, 150));
  EXPECT_EQ(rec.actions, 1);
}

// Five ways to end a claimed press without a mouse release. Each must report exactly one MouseUp,
// and PressEndedByRelease must be true only when the owner called EndPress.
TEST_F(PictureButtonTest, ClaimedPressEndsOnceHoweverItEnds) {
  struct Case {
    const char* how;
    std::function<void()> end;
    bool byRelease;
  };
  const Case cases[] = {
      {"disabled", [this] { button->setEnabled(false); }, false},
      {"parent disabled", [this] { window.setEnabled(false); }, false},
      {"hidden", [this] { button->hide(); }, false},
      {"window hidden", [this] { window.hide(); }, false},
      {"ended by its owner", [this] { button->EndPress(); }, true},
  };
  for (const Case& c : cases) {
    // The callbacks reach the recorder through the fixture, so assigning a fresh one zeroes the
    // counts and sets claim back to true without connecting anything again.
    rec = Recorder{};
    press();
    ASSERT_TRUE(button->PressClaimed()) << c.how;
    c.end();
    EXPECT_EQ(rec.ups, 1) << c.how;
    EXPECT_EQ(rec.lastEndedByRelease, c.byRelease) << c.how;
    EXPECT_FALSE(button->PressClaimed()) << c.how;
    // The press is already over, so neither another EndPress nor the late mouse release may raise
    // the count above 1.
    button->EndPress();
    release();
    EXPECT_EQ(rec.ups, 1) << c.how << ": a second end reports nothing";
    // All four are undone whatever the case was. Qt does not enable or show a child that was
    // itself disabled or hidden when its parent comes back, so the button needs its own calls.
    button->setEnabled(true);
    window.setEnabled(true);
    button->show();
    window.show();
  }
}

// Asks for each name twice. Equal cache keys mean that both pixmaps share the same contents, so
// the second call did not draw a new picture.
TEST(Pictures, NamedPicturesAreDrawnOnceAndKept) {
  for (const char* name : {"Control_Arrow_Up", "Control_Arrow_Down", "Control_Arrow_Left", "Control_Arrow_Right",
                           "Control_Arrow_Limit_Up", "Control_Arrow_Limit_Down", "Control_Arrow_Limit_Left",
                           "Control_Arrow_Limit_Right", "MyUpDownArrow_Up", "MyUpDownArrow_Down",
                           "selectfullscreenicon", "selectcentericon"}) {
    const QPixmap first = Pictures::Named(QLatin1String(name));
    EXPECT_FALSE(first.isNull()) << name;
    EXPECT_EQ(Pictures::Named(QLatin1String(name)).cacheKey(), first.cacheKey()) << name;
  }
  // The limit arrows fit their 15-pixel-thin buttons.
  EXPECT_LE(Pictures::Named(QStringLiteral("Control_Arrow_Limit_Up")).deviceIndependentSize().height(), 15);
  // Measured in device-independent pixels, so the limit of 15 also holds for pictures drawn at a
  // higher pixel ratio.
  EXPECT_LE(Pictures::Named(QStringLiteral("Control_Arrow_Limit_Left")).deviceIndependentSize().width(), 15);
  // An unknown name gives a null pixmap, which callers can test for.
  EXPECT_TRUE(Pictures::Named(QStringLiteral("no such picture")).isNull());
}

}  // namespace
