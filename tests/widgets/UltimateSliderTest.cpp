/*
 * Checks what a slider tells its owner, and when, for each way its value can change. The fixture
 * turns the three callbacks into lines of text: "show" for the displayed value, "changed" for a
 * step and "finished" for the end of an entry. The src number tells the ways apart: 0 for a plain
 * assignment or the base slider's keys, 1 for the mouse, 2 for SetByUser, 3 for the wheel and 4
 * for arrow keys. Mouse entries are reported by a poll after the release, while key and wheel
 * entries finish once EntryTimeOut passes without input. The last test covers DelegatedTimer by
 * itself.
 */
#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "WidgetTestSupport.h"
#include "widgets/DelegatedTimer.h"
#include "widgets/UltimateSlider.h"

using widgettest::MouseHeld;

namespace {

// Makes the thumb's rectangle available to the tests. It is asked from the style through the
// protected initStyleOption, so the presses hit the thumb whatever style is in use.
class TestSlider : public UltimateSlider {
 public:
  using UltimateSlider::UltimateSlider;
  QRect Handle() {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  }
};

// Every event the slider raises, in order, as text.
class SliderTest : public ::testing::Test {
 protected:
  FakeClock clock;
  QWidget window;
  TestSlider* slider = nullptr;
  QStringList events;
  ScriptedDialogs* dialogs = nullptr;

  void SetUp() override {
    widgettest::ResetInput();
    auto scripted = std::make_unique<ScriptedDialogs>();
    // Taken before the move hands the object over; tests use it to count the dialog records.
    dialogs = scripted.get();
    Dialogs::setInstance(std::move(scripted));
    window.resize(600, 200);
    slider = new TestSlider(&window);
    slider->setGeometry(100, 50, 259, 28);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(20);
    slider->EntryTimeOut = 650;
    slider->UpdateDisplayedValue = [this](double v) { events << QStringLiteral("show %1").arg(v); };
    slider->ValueChanged = [this](int initial, int source) {
      events << QStringLiteral("changed %1 src %2").arg(initial).arg(source);
    };
    slider->ChangeFinished = [this](bool changed, int initial, bool outside, int source) {
      events << QStringLiteral("finished %1 %2 %3 src %4")
                    .arg(changed ? "changed" : "same")
                    .arg(initial)
                    .arg(outside ? "outside" : "inside")
                    .arg(source);
    };
    window.show();
    QApplication::setActiveWindow(&window);
    slider->setFocus();
    slider->Set(50);
    slider->Event_Open();
    // Drops whatever the setup itself reported, so a test starts at value 50 with an empty list.
    events.clear();
  }
  void TearDown() override {
    InputState::clearFake();
    // No event loop runs between tests, so objects given to deleteLater are deleted here, while
    // the fake clock still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void Key(Qt::Key key) { QTest::keyClick(slider, key); }
  // One notch is 120 units of Qt's angle delta. The event is sent directly, not posted, so its
  // effects can be checked as soon as this returns.
  void Wheel(int notchesUp, int notchesRight = 0) {
    QWheelEvent event(QPointF(10, 10), slider->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(-notchesRight * 120, notchesUp * 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &event);
  }
  // Presses the thumb, drags it by dx pixels and releases it at `release`
  // (relative to the slider), holding the button for holdMs meanwhile.
  void Drag(int dx, QPoint release, int holdMs = 0) {
    const QPoint thumb = slider->Handle().center();
    {
      // Lives until the closing brace, after the release event. Polls during holdMs therefore find
      // the button down, and the first poll after Drag finds it up and reports.
      MouseHeld held;
      QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, thumb);
      if (dx) QTest::mouseMove(slider, thumb + QPoint(dx, 0));
      if (holdMs) clock.advance(holdMs);
      QTest::mouseMove(slider, release);
      QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, release);
    }
  }
};

TEST_F(SliderTest, ClickWithoutMovingReportsAtTheNextPoll) {
  Drag(0, slider->Handle().center());
  EXPECT_TRUE(events.isEmpty());
  // Even a click that moves nothing yields a "changed" line; only "finished same" tells that the
  // value stayed at 50.
  clock.advance(200);
  EXPECT_EQ(events, (QStringList{"show 50", "changed 50 src 1", "finished same 50 inside src 1"}));
  EXPECT_EQ(slider->EntryTimer(), nullptr);
}

TEST_F(SliderTest, DragIsReportedOnceAfterTheRelease) {
  const QPoint thumb = slider->Handle().center();
  Drag(60, thumb + QPoint(60, 0), 1000);
  EXPECT_TRUE(events.isEmpty()) << events.join(" | ").toStdString();
  const int moved = slider->value();
  // How many steps 60 pixels make depends on the style, so the test reads the value instead of
  // expecting a fixed one.
  ASSERT_GT(moved, 50);
  clock.advance(200);
  EXPECT_EQ(events, (QStringList{QStringLiteral("show %1").arg(moved), "changed 50 src 1",
                                 "finished changed 50 inside src 1"}));
  events.clear();
  clock.advance(1000);
  EXPECT_TRUE(events.isEmpty());
}

// The slider may be left by 20 pixels above or below and by 100 at either side. With a height of
// 28, a release at y 47 is still inside and one at 48 is outside; to the left, -100 is inside and
// -101 outside.
TEST_F(SliderTest, ReleaseFarOutsideRevertsOnlyWithAllowAbort) {
  struct Case {
    QPoint release;  // relative to the slider's top-left
    bool outside;
  };
  const int w = slider->width(), h = slider->height();
  const Case cases[] = {
      {{w / 2, h + 20}, true}, {{w / 2, h + 19}, false}, {{w / 2, -20}, false},
      {{w / 2, -21}, true},    {{-100, h / 2}, false},   {{-101, h / 2}, true},
      {{w + 100, h / 2}, true}, {{w + 99, h / 2}, false},
  };
  for (const Case& c : cases) {
    for (bool allowAbort : {false, true}) {
      slider->Set(50);
      events.clear();
      slider->AllowAbort = allowAbort;
      Drag(30, c.release);
      clock.advance(200);
      const int after = slider->value();
      if (allowAbort && c.outside) {
        // An aborted drag puts the value back and refreshes the display, but sends neither
        // "changed" nor "finished".
        EXPECT_EQ(after, 50);
        EXPECT_EQ(events, QStringList{"show 50"}) << c.release.x() << "," << c.release.y();
      } else {
        ASSERT_FALSE(events.isEmpty());
        // Drag ends with a move to the release point, which for w / 2 may bring the thumb back to
        // 50, so the expected word follows from the value.
        EXPECT_EQ(events.last(), QStringLiteral("finished %1 50 %2 src 1")
                                     .arg(after == 50 ? "same" : "changed")
                                     .arg(c.outside ? "outside" : "inside"))
            << c.release.x() << "," << c.release.y() << " abort " << allowAbort;
      }
    }
  }
}

TEST_F(SliderTest, ArrowKeysEndTheirEntryAfterTheQuietTime) {
  Key(Qt::Key_Right);
  clock.advance(300);
  Key(Qt::Key_Right);
  clock.advance(300);
  Key(Qt::Key_Right);
  // Each key reports its step at once and restarts the 650 ms wait, so the gaps of 300 ms do not
  // end the entry. The initial value moves along with every key: 50, 51, then 52.
  EXPECT_EQ(events, (QStringList{"show 51", "changed 50 src 4", "show 52", "changed 51 src 4", "show 53",
                                 "changed 52 src 4"}));
  events.clear();
  clock.advance(649);
  EXPECT_TRUE(events.isEmpty());
  clock.advance(1);
  EXPECT_EQ(events, QStringList{"finished changed 52 inside src 4"});
  Key(Qt::Key_Down);
  Key(Qt::Key_Left);
  EXPECT_EQ(slider->value(), 51);
}

TEST_F(SliderTest, ShiftStepsByThePageStep) {
  // The keys and wheel events carry no modifier; Shift is seen through the faked input state. One
  // step is then 20, so 50 goes to 70 and back.
  widgettest::HoldShift(true);
  Key(Qt::Key_Up);
  EXPECT_EQ(slider->value(), 70);
  Wheel(-1);
  EXPECT_EQ(slider->value(), 50);
}

TEST_F(SliderTest, ANonArrowKeyEndsTheKeyEntryAtOnce) {
  Key(Qt::Key_Right);
  events.clear();
  // The clock has not moved, so the "finished" line comes from the key press itself and not from
  // the timer.
  Key(Qt::Key_A);
  EXPECT_EQ(events, QStringList{"finished changed 50 inside src 4"});
  EXPECT_EQ(slider->EntryTimer(), nullptr);
  // Qt's page keys would move the slider without a report: they do nothing.
  Key(Qt::Key_PageUp);
  Key(Qt::Key_End);
  EXPECT_EQ(slider->value(), 51);
}

TEST_F(SliderTest, WithoutEntryTimeOutKeysAreTheBaseSlidersAndTheWheelDoesNothing) {
  slider->EntryTimeOut = 0;
  Key(Qt::Key_Right);
  // The base slider's step counts as source 0 and gets no "finished" line, not even after the 2000
  // ms that follow.
  EXPECT_EQ(events, (QStringList{"show 51", "changed 50 src 0"}));
  clock.advance(2000);
  Wheel(3);
  EXPECT_EQ(slider->value(), 51);
  EXPECT_EQ(events.size(), 2);
}

TEST_F(SliderTest, WheelStopsAtTheEndsAndReportsOnceQuiet) {
  slider->Set(98);
  events.clear();
  Wheel(5);
  EXPECT_EQ(slider->value(), 100);
  Wheel(1);  // at the maximum: nothing changes, the timer is re-armed
  EXPECT_EQ(events, (QStringList{"show 100", "changed 98 src 3"}));
  clock.advance(600);
  Wheel(1);
  // 1249 ms after the previous notch but only 649 after this one: the silence shows that a notch
  // at the maximum still restarts the wait.
  clock.advance(649);
  EXPECT_EQ(events.size(), 2);
  clock.advance(1);
  EXPECT_EQ(events.last(), QStringLiteral("finished changed 98 inside src 3"));

  // Up and back down to where it started: no change in the end.
  slider->Set(50);
  events.clear();
  // Unlike arrow keys, the notches of one wheel entry keep its first initial value: 50 goes to 52
  // and back, and the end compares with 50, not 52.
  Wheel(2);
  Wheel(-2);
  clock.advance(650);
  EXPECT_EQ(events.last(), QStringLiteral("finished same 50 inside src 3"));
}

TEST_F(SliderTest, AWheelStepEndsAKeyEntryAndAKeyEndsAWheelEntry) {
  Key(Qt::Key_Right);
  Wheel(1);
  // The old entry is finished before the new one reports its first step, so the owner never sees
  // two entries overlap.
  EXPECT_EQ(events, (QStringList{"show 51", "changed 50 src 4", "finished changed 50 inside src 4",
                                 "show 52", "changed 51 src 3"}));
  events.clear();
  Key(Qt::Key_Left);
  EXPECT_EQ(events.first(), QStringLiteral("finished changed 51 inside src 3"));
}

TEST_F(SliderTest, APressTakesOverAPendingKeyEntry) {
  Key(Qt::Key_Right);
  events.clear();
  Drag(0, slider->Handle().center());
  clock.advance(2000);
  // The key entry gets no "finished" line of its own. The press starts from 51, the value the key
  // left, and so ends as "same".
  EXPECT_EQ(events, (QStringList{"show 51", "changed 51 src 1", "finished same 51 inside src 1"}));
}

TEST_F(SliderTest, SetReportsOnlyTheDisplayedValue) {
  slider->Set(50);
  EXPECT_TRUE(events.isEmpty());
  slider->Set(70);
  EXPECT_EQ(events, QStringList{"show 70"});
  // Set also moves the initial value, so a later entry is compared with 70.
  EXPECT_EQ(slider->ValueInitial, 70);
}

TEST_F(SliderTest, AnOwnersPlainAssignmentIsAProgramChange) {
  slider->setValue(60);
  EXPECT_EQ(events, (QStringList{"show 60", "changed 50 src 0"}));
  // A plain assignment leaves the initial value alone and sends no "finished" line.
  EXPECT_EQ(slider->ValueInitial, 50);
}

TEST_F(SliderTest, SetByUserLimitsWithABeepAndTruncates) {
  slider->SetByUser(150.9);
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(dialogs->records.size(), 1u);
  EXPECT_EQ(events, (QStringList{"show 100", "changed 50 src 2", "finished changed 50 inside src 2"}));
  events.clear();
  // Truncated before the range check: -0.7 becomes 0, which is in range, so no second dialog
  // record is added. 150.9 became 150 and was limited to 100.
  slider->SetByUser(-0.7);
  EXPECT_EQ(slider->value(), 0);
  EXPECT_EQ(dialogs->records.size(), 1u);
  slider->SetByUser(0.5);
  EXPECT_EQ(events.size(), 3);  // 0.5 truncates to the value it holds: nothing more
}

TEST_F(SliderTest, TheDisplayedValueGoesThroughTheOwnersTransform) {
  // Direction 1 turns the slider's value into the shown one, 50 into 5.0; the other direction
  // turns an entry back, 7.5 into 75.
  slider->UserValueTransform = [](double& v, int direction) { v = direction == 1 ? v / 10 : v * 10; };
  EXPECT_DOUBLE_EQ(slider->DisplayValue(), 5.0);
  slider->SetByUser(7.5);
  EXPECT_EQ(slider->value(), 75);
}

TEST(DelegatedTimer, RaisesActionWithoutADelegateAndStopsAfterShutdown) {
  FakeClock clock;
  int actions = 0;
  // Made after the clock, so it runs on fake time; with a period of 100 ms, 350 ms give three
  // ticks.
  DelegatedTimer timer(nullptr, DelegatedTimer::kModeMultiple, 100, 7);
  QObject::connect(&timer, &DelegatedTimer::Action, [&] { ++actions; });
  clock.advance(350);
  EXPECT_EQ(actions, 3);
  timer.Shutdown();
  clock.advance(1000);
  EXPECT_EQ(actions, 3);
  EXPECT_EQ(timer.Tag.toInt(), 7);

  int delegated = 0;
  // Sets up the same timer again after Shutdown, now with a delegate. Single mode fires once, at
  // 50 ms, and adds the tag 2; a repeating timer would have reached 20 in 500 ms.
  timer.Constructor([&](DelegatedTimer* t) { delegated += t->Tag.toInt(); }, DelegatedTimer::kModeSingle, 50, 2);
  clock.advance(500);
  EXPECT_EQ(delegated, 2);
  EXPECT_EQ(timer.Mode(), DelegatedTimer::kModeOff);
}

}  // namespace
