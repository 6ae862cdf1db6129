// The direction pad: repeat moves while an arrow is held, the stop on its
// release however the press ends, limit arrows and the Default button.
#include <QGroupBox>

#include "DeviceWidgetFixture.h"
#include "platform/MsTimer.h"
#include "widgets/ControlAction2D.h"

namespace {

// The tests drive two inputs side by side: Qt mouse events sent to one of the pad's buttons, and
// the faked state of the mouse button that the pad looks at when its repeat timer ticks. Time
// moves only through the fake clock, so tick counts are exact.
class DirectionPadTest : public DeviceWidgetFixture {
 protected:
  // The base must run first, as it makes the device and the page used here. The control has to be
  // added before the pad is embedded: embed registers the widget with a control only if that
  // control is already in the device's table.
  void SetUp() override {
    DeviceWidgetFixture::SetUp();
    addControl(kPad, 22, QStringLiteral("Position"));
    pad = embed<ControlAction2D>(kPad);
  }

  void holdMouse(bool down) {
    InputState::Fake fake;
    fake.mouseDown = down;
    InputState::setFake(fake);
  }
  // The button state is set before the event, so a tick that follows finds the mouse held. Without
  // it a tick would take the press as over and send the stop.
  void pressArrow(int code) {
    holdMouse(true);
    press(pad->Action2D(code));
  }
  // A null point means the middle of the arrow. A point outside is still delivered to the arrow,
  // as Qt does for a widget that holds the mouse grab.
  void releaseArrow(int code, QPoint at = {}) {
    holdMouse(false);
    release(pad->Action2D(code), at);
  }
  // The code and the count are the high and low bytes of the value: move(1, 15) is 26, 70, 1, 15,
  // 8, a value of 271. A count of 0 is the stop.
  static QByteArray move(int code, int count) { return bytes({26, kPad, code, count, 8}); }

  static constexpr int kPad = 70;
  FakeClock clock;  // made before the pad, so the pad's repeat timer is a fake one
  ControlAction2D* pad = nullptr;
};

TEST_F(DirectionPadTest, LayoutAndCaption) {
  EXPECT_EQ(pad->ControlBox()->title(), QStringLiteral("Position"));
  EXPECT_EQ(pad->size(), QSize(164, 151));
  struct Place {
    int code;
    QRect geometry;
  };
  // Codes 8, 2, 1 and 4 are up, left, right and down. The upper and lower arrows are centred: 66 +
  // 16 is 82, half the width of 164.
  for (const Place p : {Place{8, {66, 41, 32, 32}}, Place{2, {28, 64, 32, 32}}, Place{1, {104, 64, 32, 32}},
                        Place{4, {66, 89, 32, 32}}})
    EXPECT_EQ(pad->Action2D(p.code)->geometry(), p.geometry) << p.code;
  for (const Place p : {Place{19, {66, 20, 32, 15}}, Place{17, {7, 64, 15, 32}}, Place{16, {142, 64, 15, 32}},
                        Place{18, {66, 127, 32, 15}}})
    EXPECT_EQ(pad->ExtraAction2D(p.code)->geometry(), p.geometry) << p.code;
  // The button ends at x 157, level with the right limit arrow (142 + 15), and shares the row of
  // the lower one.
  EXPECT_EQ(pad->Default()->geometry(), QRect(113, 127, 44, 15));
  EXPECT_EQ(pad->Default()->text(), QStringLiteral("Default"));
  EXPECT_FALSE(pad->IncrementTimer().IsActive());
}

TEST_F(DirectionPadTest, ShortClickSendsOnlyTheStop) {
  pressArrow(ControlAction2D::kCodeUp);
  EXPECT_TRUE(queue().isEmpty()) << "nothing on the press";
  // One millisecond short of the first tick at 500 ms, so no move is queued before the stop.
  clock.advance(499);
  releaseArrow(ControlAction2D::kCodeUp);
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), move(8, 0));
  EXPECT_FALSE(pad->IncrementTimer().IsActive());
  // On the wire: mode 8, the code in the high byte.
  EXPECT_EQ(sendNextBlock(), bytes({0x07, 0x1A, 0x46, 0x08, 0x00, 0x08, 0x89}));
}

TEST_F(DirectionPadTest, HoldingRepeatsWithGrowingCountThenStops) {
  pressArrow(ControlAction2D::kCodeRight);
  // The extra 50 ms keeps the end of the wait clear of a tick, between those at 2500 and 2600 ms.
  clock.advance(2550);
  // Ticks at 0.5, 0.6, ..., 2.5 s: 21 moves, counts 1 to 15 then 15.
  ASSERT_EQ(queue().size(), 21);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(queue().at(i), move(1, std::min(i + 1, 15))) << i;

  releaseArrow(ControlAction2D::kCodeRight);
  // Moves the link has not taken yet are dropped: the stop is all that is left.
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), move(1, 0));
  // Ten more ticks would fit in this second if the timer still ran.
  clock.advance(1000);
  EXPECT_EQ(queue().size(), 1);
}

TEST_F(DirectionPadTest, NewPressStartsAgainWithTheLongDelay) {
  pressArrow(ControlAction2D::kCodeLeft);
  // Four ticks pass here (500 to 800 ms), so the timer has gone over to its short interval and the
  // count has grown. The next press must undo both.
  clock.advance(800);
  releaseArrow(ControlAction2D::kCodeLeft);
  queue().clear();
  pressArrow(ControlAction2D::kCodeDown);
  // At the short interval of 100 ms four moves would have come by now. The next 50 ms reach the
  // first tick of the long delay, with the count back at 1.
  clock.advance(450);
  EXPECT_TRUE(queue().isEmpty());
  clock.advance(50);
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), move(4, 1));
  EXPECT_EQ(pad->mouseDownCounter, 1);
}

TEST_F(DirectionPadTest, ReleaseOutsideTheArrowStillStops) {
  pressArrow(ControlAction2D::kCodeUp);
  QTest::mouseMove(pad->Action2D(ControlAction2D::kCodeUp), QPoint(200, 200));
  clock.advance(600);
  EXPECT_EQ(queue().size(), 2);
  releaseArrow(ControlAction2D::kCodeUp, QPoint(200, 200));
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), move(8, 0));
}

// The release empties the whole queue, not just the pad's own moves, so the block for control 7 is
// lost as well.
TEST_F(DirectionPadTest, ReleaseDropsOtherWidgetsPendingBlocksToo) {
  queue().append(bytes({26, 7, 0, 1, 0}));
  pressArrow(ControlAction2D::kCodeUp);
  releaseArrow(ControlAction2D::kCodeUp);
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), move(8, 0));
}

// However the press ends, the repeat stops and the stop goes out, exactly
// once, as for a release.
TEST_F(DirectionPadTest, PressEndedWithoutAReleaseStopsTheRepeat) {
  // All cases run on one pad, so each has to leave it enabled, visible and with an empty queue for
  // the next.
  struct Case {
    const char* how;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"control disabled by the device", [this] { echo(kPad, 0, false); }},
      {"arrow disabled", [this] { pad->Action2D(8)->setEnabled(false); }},
      {"pad hidden", [this] { pad->hide(); }},
      {"page hidden", [this] { page->hide(); }},
      {"mouse button found up at a tick",
       [this] {
         // The 700 ms tick has passed, so this reaches the one at 800 ms. It finds the button up
         // and ends the press instead of adding a fourth move.
         holdMouse(false);
         clock.advance(100);
       }},
  };
  for (const Case& c : cases) {
    pressArrow(ControlAction2D::kCodeUp);
    clock.advance(700);
    ASSERT_EQ(queue().size(), 3) << c.how;
    c.end();
    EXPECT_FALSE(pad->IncrementTimer().IsActive()) << c.how;
    ASSERT_EQ(queue().size(), 1) << c.how;
    EXPECT_EQ(queue().at(0), move(8, 0)) << c.how;
    clock.advance(1000);
    EXPECT_EQ(queue().size(), 1) << c.how;
    // A late release of the mouse sends nothing more.
    holdMouse(false);
    release(pad->Action2D(ControlAction2D::kCodeUp));
    EXPECT_EQ(queue().size(), 1) << c.how;

    // Put everything back for the next case.
    queue().clear();
    // Showing the page and the pad undoes the two hiding cases, and the echo enables the control
    // again after the first. The next pressArrow sets the mouse as held.
    page->show();
    pad->show();
    pad->Action2D(8)->setEnabled(true);
    echo(kPad, 0, true);
    queue().clear();
  }
}

// Limit arrows work the other way round from the repeat arrows: no timer, one block with count 0
// on release, and blocks already waiting stay ahead of it.
TEST_F(DirectionPadTest, LimitArrowSendsOnceOnReleaseAndKeepsTheQueue) {
  queue().append(bytes({26, 7, 0, 1, 0}));
  for (int code : {16, 17, 18, 19}) {
    holdMouse(true);
    press(pad->ExtraAction2D(code));
    clock.advance(2000);
    EXPECT_EQ(queue().size(), 1) << "nothing while held";
    holdMouse(false);
    release(pad->ExtraAction2D(code), QPoint(300, 300));
    ASSERT_EQ(queue().size(), 2) << code;
    EXPECT_EQ(queue().at(0), bytes({26, 7, 0, 1, 0}));
    EXPECT_EQ(queue().at(1), move(code, 0));
    EXPECT_EQ(pad->activeButton, code);
    // Leaves the block for control 7 alone in the queue, so the sizes 1 and 2 hold for the next
    // code too.
    queue().removeLast();
  }
}

// A repeat arrow would send its stop here. A limit arrow has started no movement before its
// release, so there is nothing to stop.
TEST_F(DirectionPadTest, LimitArrowPressDroppedByDisablingSendsNothing) {
  press(pad->ExtraAction2D(ControlAction2D::kCodeLimitUp));
  echo(kPad, 0, false);
  release(pad->ExtraAction2D(ControlAction2D::kCodeLimitUp));
  EXPECT_TRUE(queue().isEmpty());
}

TEST_F(DirectionPadTest, DefaultSendsCode20AndKeepsTheActiveArrow) {
  pressArrow(ControlAction2D::kCodeDown);
  releaseArrow(ControlAction2D::kCodeDown);
  // Removes the stop of the arrow, so that what follows is Default's block alone.
  queue().clear();
  click(pad->Default());
  ASSERT_EQ(queue().size(), 1);
  EXPECT_EQ(queue().at(0), move(20, 0));
  EXPECT_EQ(pad->activeButton, ControlAction2D::kCodeDown);
}

TEST_F(DirectionPadTest, DisabledControlDisablesAllNineButtons) {
  echo(kPad, 0, false);
  EXPECT_FALSE(pad->ControlBox()->isEnabled());
  for (int code : {1, 2, 4, 8}) EXPECT_FALSE(pad->Action2D(code)->isEnabled());
  for (int code : {16, 17, 18, 19}) EXPECT_FALSE(pad->ExtraAction2D(code)->isEnabled());
  EXPECT_FALSE(pad->Default()->isEnabled());
  // A disabled arrow takes no press, so its release has no movement to end and not even a stop is
  // queued.
  pressArrow(ControlAction2D::kCodeUp);
  releaseArrow(ControlAction2D::kCodeUp);
  click(pad->Default());
  EXPECT_TRUE(queue().isEmpty());

  echo(kPad, 0, true);
  EXPECT_TRUE(pad->Default()->isEnabled());
}

TEST_F(DirectionPadTest, NameChangeAfterOpeningIsNotShown) {
  // The caption is taken when the pad opens. A later value report updates the pad without reading
  // the name again.
  kv->KVControls[kPad]->controlName = QStringLiteral("Other");
  echo(kPad, 5);
  EXPECT_EQ(pad->ControlBox()->title(), QStringLiteral("Position"));
}

TEST_F(DirectionPadTest, WithoutOwnerNothingIsQueued) {
  // Control 70 exists and is named, but without an owner the pad cannot reach it and keeps its
  // built-in caption.
  auto* lone = embedWithoutOwner<ControlAction2D>(kPad);
  EXPECT_EQ(lone->ControlBox()->title(), QStringLiteral("Control Name"));
  holdMouse(true);
  press(lone->Action2D(8));
  // In a pad with an owner this hold would queue four moves.
  clock.advance(800);
  holdMouse(false);
  release(lone->Action2D(8));
  click(lone->Default());
  EXPECT_TRUE(queue().isEmpty());
  EXPECT_FALSE(lone->IncrementTimer().IsActive());
}

}  // namespace
