/*
 * Drives a pair of up and down arrows with faked time and a faked mouse button, and checks which
 * steps come out and when. The fixture logs each ValueChange with the clock's time, so one list
 * comparison covers the direction, the count and the timing. A test presses, advances the clock to
 * let repeats fire, then releases; the release itself reports a last step. The clock is never
 * reset, so later presses in a test are timed from where it stands.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "WidgetTestSupport.h"
#include "widgets/MyUpDown.h"
#include "widgets/PictureButton.h"

using widgettest::MouseHeld;

namespace {

// Each step the arrows report, as "direction@time".
class MyUpDownTest : public ::testing::Test {
 public:
  FakeClock clock;
  QWidget window;
  MyUpDown* arrows = nullptr;
  QStringList steps;

  void SetUp() override {
    widgettest::ResetInput();
    arrows = new MyUpDown(&window);
    arrows->move(10, 10);
    arrows->repeatRate = 100;
    QObject::connect(arrows, &MyUpDown::ValueChange,
                     [this](int direction) { steps << QStringLiteral("%1@%2").arg(direction).arg(clock.now()); });
    window.show();
  }
  void TearDown() override { InputState::clearFake(); }

  void Press(PictureButton* button) {
    // Set before the press, because the repeat tick looks at this state and ends the press when it
    // finds the button up.
    MouseHeld::Set(true);
    QTest::mousePress(button, Qt::LeftButton);
  }
  void Release(PictureButton* button) {
    MouseHeld::Set(false);
    QTest::mouseRelease(button, Qt::LeftButton);
  }
};

TEST_F(MyUpDownTest, AClickStepsOnceAtTheRelease) {
  Press(arrows->Up);
  // One millisecond short of the 500 ms first delay, so the only step is the one from the release.
  clock.advance(499);
  EXPECT_TRUE(steps.isEmpty());
  Release(arrows->Up);
  EXPECT_EQ(steps, QStringList{"1@499"});
  clock.advance(2000);
  EXPECT_EQ(steps.size(), 1);
}

TEST_F(MyUpDownTest, HoldingRepeatsAfterTheFirstDelayAtTheRepeatRate) {
  Press(arrows->Down);
  clock.advance(1050);
  Release(arrows->Down);
  // Repeats come at 500 and then every 100 ms up to 1000; the entry at 1050 is the release,
  // between two ticks.
  EXPECT_EQ(steps, (QStringList{"0@500", "0@600", "0@700", "0@800", "0@900", "0@1000", "0@1050"}));

  // The next press waits the whole first delay again.
  steps.clear();
  Press(arrows->Up);
  clock.advance(550);
  Release(arrows->Up);
  // The clock stood at 1050, so the first repeat is due at 1550; the release at 1600 comes before
  // the next tick at 1650.
  EXPECT_EQ(steps, (QStringList{"1@1550", "1@1600"}));
  EXPECT_EQ(arrows->activeDirection, MyUpDown::kUp);
}

TEST_F(MyUpDownTest, SlowRatesAndUnsetRatesKeepTheFirstDelay) {
  // Rates of 500 or more, zero and negative ones all leave the interval at 500 ms: ticks at 500,
  // 1000 and 1500, then the release at 1600.
  for (int rate : {500, 800, 0, -5}) {
    steps.clear();
    arrows->repeatRate = rate;
    const qint64 start = clock.now();
    Press(arrows->Up);
    clock.advance(1600);
    Release(arrows->Up);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("1@%1").arg(start + 500), QStringLiteral("1@%1").arg(start + 1000),
                                  QStringLiteral("1@%1").arg(start + 1500), QStringLiteral("1@%1").arg(start + 1600)}))
        << "rate " << rate;
  }
}

TEST_F(MyUpDownTest, TheReleaseCarriesTheReleasedArrowsDirection) {
  Press(arrows->Up);
  // Overwritten in mid-press to show that the release takes its direction from the button, not
  // from this field.
  arrows->activeDirection = MyUpDown::kDown;
  Release(arrows->Up);
  EXPECT_EQ(steps, QStringList{"1@0"});
}

// However a press ends, it ends once, as a release, and the repeat stops.
TEST_F(MyUpDownTest, APressEndedWithoutAReleaseStopsTheRepeat) {
  struct Case {
    const char* how;
    std::function<void(MyUpDownTest&)> end;
  };
  const Case cases[] = {
      {"arrow disabled", [](MyUpDownTest& t) { t.arrows->setEnabled(false); }},
      {"arrows hidden", [](MyUpDownTest& t) { t.arrows->hide(); }},
      {"window hidden", [](MyUpDownTest& t) { t.window.hide(); }},
      {"mouse found up", [](MyUpDownTest& t) {
         MouseHeld::Set(false);
         t.clock.advance(50);  // the tick at 700 finds the button up
       }},
  };
  for (const Case& c : cases) {
    steps.clear();
    arrows->setEnabled(true);
    arrows->show();
    window.show();
    const qint64 start = clock.now();
    Press(arrows->Down);
    clock.advance(650);
    c.end(*this);
    // Read after the end: 650 ms into the press for the first three cases, 700 for the last, where
    // the tick itself reports the end.
    const qint64 ended = clock.now();
    clock.advance(3000);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("0@%1").arg(start + 500), QStringLiteral("0@%1").arg(start + 600),
                                  QStringLiteral("0@%1").arg(ended)}))
        << c.how;
    EXPECT_FALSE(arrows->Repeating()) << c.how;
    EXPECT_FALSE(arrows->Down->PressClaimed()) << c.how;
    // A release that comes late changes nothing.
    Release(arrows->Down);
    EXPECT_EQ(steps.size(), 3) << c.how;
  }
}

}  // namespace
