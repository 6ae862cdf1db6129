// The check box, the pop-up and the direction pad of a panel that the panel
// builder made for an emulated device, through the real link: the frames the
// device receives, and the values the widgets show once it answers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <algorithm>

#include "EmulatorTestSupport.h"
#include "LinkDriver.h"
#include "device/model/KVControl.h"
#include "platform/InputState.h"
#include "platform/MsTimer.h"
#include "widgets/ControlAction2D.h"
#include "widgets/ControlCheckBox.h"
#include "widgets/ControlPullDown.h"

namespace {

// Tick budget for going from a silent link to a built panel. It is a limit rather than a delay:
// SetUp asserts that runUntil succeeds within it.
constexpr int kDiscoveryTicks = 30000;
constexpr int kEchoTicks = 2000;

// The position in "control" matches each entry's "number", so the null entries keep Mute at index
// 7. Main lists the controls as 7, 2, 1, but the tests look them up by number, not by place on the
// page.
emulator::DeviceConfig SwitchesDevice() {
  emulator::DeviceConfig config;
  config.description = emulator::Description::fromJson(nlohmann::json::parse(R"({
    "format": 1, "modelNumber": "W2", "modelName": "Switches", "name": "Unit S",
    "swVersion": "1.0", "hwVersion": "A", "serialNumber": "S002",
    "menu": [{"name": "Main", "controlNumber": [7, 2, 1]}],
    "control": [null,
      {"name": "Position", "number": 1, "pui": 22, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 32767, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Input", "number": 2, "pui": 3, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 2, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": true, "valueList": ["HDMI", "SDI", "DVI"], "string": ""},
      null, null, null, null,
      {"name": "Mute", "number": 7, "pui": 2, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "Muted",
       "valueMin": 0, "valueMax": 1, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""}
    ]
  })"));
  return config;
}

// Each test gets a fresh emulated device and link, brought up to a built panel by SetUp. A test
// notes link.tick, acts on a widget, steps the link until the device or the widget has changed,
// and then compares the frames sent since that tick.
class Widgets2Emulator : public ::testing::Test {
 protected:
  // The pad's repeat runs on the fake clock; the link is stepped by ticks.
  FakeClock clock;
  linktest::LinkDriver link{SwitchesDevice()};

  void SetUp() override {
    HoldMouse(false);
    link.start();
    // A fatal failure here makes gtest skip the test body, so the tests can rely on the controls
    // and their widgets having been built.
    ASSERT_TRUE(link.runUntil([this] { return link.kv->interfaceStatus == Korvel::kInterfaceBuilt; },
                              kDiscoveryTicks));
    link.run(500);
  }
  void TearDown() override { InputState::clearFake(); }

  // Sets the button state that is read through InputState, which is separate from the events QTest
  // delivers. A held press therefore needs both, and each call starts from a fresh Fake.
  static void HoldMouse(bool down) {
    InputState::Fake fake;
    fake.mouseDown = down;
    InputState::setFake(fake);
  }
  template <class Widget>
  Widget* WidgetOf(int number) {
    // The number is used directly as an index and must lie within KVControls. The result is null
    // when there is no control, when it has no widget, or when its first widget is of another
    // class, so callers assert on it first.
    const auto& control = link.kv->KVControls[size_t(number)];
    if (!control || control->controlInstances.empty()) return nullptr;
    return qobject_cast<Widget*>(control->controlInstances.front().data());
  }
  // Frames sent since tick `from` that are set-value frames of a control.
  std::vector<emulator::Bytes> SetValueFramesSince(emulator::Time from, int control) const {
    // A set-value frame has seven bytes: the length, five block bytes starting with 26 and the
    // control number, and a checksum. The size is tested first, so the indexing stays in bounds
    // for shorter frames.
    std::vector<emulator::Bytes> frames;
    for (const auto& f : link.sentSince(from))
      if (f.frame.size() == 7 && f.frame[1] == 26 && f.frame[2] == control) frames.push_back(f.frame);
    return frames;
  }
  bool RunUntil(const std::function<bool()>& done) { return link.runUntil(done, kEchoTicks); }
};

TEST_F(Widgets2Emulator, CheckBoxClickGoesOutFramedAndTheEchoChecksTheBox) {
  auto* box = WidgetOf<ControlCheckBox>(7);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->CheckBox()->isChecked());
  // Taken before the click so that frames from discovery and refresh are not counted.
  const emulator::Time from = link.tick;

  QTest::mouseClick(box->CheckBox(), Qt::LeftButton);
  // The click alone must not check the box. The mark appears only once the device has answered,
  // which the next line waits for.
  EXPECT_FALSE(box->CheckBox()->isChecked());
  ASSERT_TRUE(RunUntil([&] { return box->CheckBox()->isChecked(); }));

  const auto frames = SetValueFramesSince(from, 7);
  ASSERT_EQ(frames.size(), 1u);
  // Spelled out byte by byte to pin the framing itself. The first six bytes add up to 41, and 0xD7
  // (215) brings the sum to 256, which is zero in one byte.
  EXPECT_EQ(frames[0], (emulator::Bytes{0x07, 0x1A, 0x07, 0x00, 0x01, 0x00, 0xD7}));
  EXPECT_EQ(link.device.value(7), 1);
}

TEST_F(Widgets2Emulator, PopupChoiceGoesOutAndStaysAfterTheEcho) {
  auto* popup = WidgetOf<ControlPullDown>(2);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->PopupMenu()->currentText(), QStringLiteral("HDMI"));
  const emulator::Time from = link.tick;

  popup->PopupMenu_MouseDown(0, 0);  // the press that opens the menu
  // Changing the index from code produces no mouse press, so the press handler is called by hand
  // just before it.
  popup->PopupMenu()->setCurrentIndex(2);
  ASSERT_TRUE(RunUntil([&] { return link.device.value(2) == 2; }));
  // The device already holds the value here. The extra ticks let its echo reach the pop-up and
  // would also reveal a second frame.
  link.run(200);

  const auto frames = SetValueFramesSince(from, 2);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], linktest::framed({26, 2, 0, 2, 0}));
  EXPECT_EQ(popup->PopupMenu()->currentText(), QStringLiteral("DVI"));
  EXPECT_FALSE(popup->userInput);
}

TEST_F(Widgets2Emulator, HeldArrowSendsMovesThenOneStopAsItsLastFrame) {
  auto* pad = WidgetOf<ControlAction2D>(1);
  ASSERT_NE(pad, nullptr);
  PictureButton* right = pad->Action2D(ControlAction2D::kCodeRight);
  const emulator::Time from = link.tick;

  // The polled button state goes down before the press event, so the pad finds the button held
  // whenever it looks.
  HoldMouse(true);
  QTest::mousePress(right, Qt::LeftButton);
  // Each move goes out before the next is due.
  for (int count = 1; count <= 3; ++count) {
    // The first repeat has a delay of its own, and later ones come at the shorter regular step.
    // Draining the queue after each step puts every move on the wire as a separate frame.
    clock.advance(count == 1 ? ControlAction2D::kFirstRepeatMs : ControlAction2D::kRepeatMs);
    ASSERT_TRUE(RunUntil([&] { return link.kv->userSetControlQueue.isEmpty(); })) << count;
  }
  // One more move waits in the queue when the arrow is let go: it is dropped.
  clock.advance(ControlAction2D::kRepeatMs);
  // The polled state is released first, so the button already reads as up when the release event
  // arrives.
  HoldMouse(false);
  QTest::mouseRelease(right, Qt::LeftButton);
  // Byte 4 of the frame is the running count of a move, and zero there marks the stop. The
  // emptiness test must come first because back() needs an element.
  ASSERT_TRUE(RunUntil([&] { return !SetValueFramesSince(from, 1).empty() &&
                                    SetValueFramesSince(from, 1).back()[4] == 0; }));
  link.run(500);

  const auto frames = SetValueFramesSince(from, 1);
  // The moves count 1, 2, 3 and the stop carries 0. The fourth move, still queued at release, must
  // leave no frame with a 4.
  const std::vector<emulator::Bytes> expected{
      linktest::framed({26, 1, 1, 1, 8}), linktest::framed({26, 1, 1, 2, 8}), linktest::framed({26, 1, 1, 3, 8}),
      linktest::framed({26, 1, 1, 0, 8})};
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(frames.back(), (emulator::Bytes{0x07, 0x1A, 0x01, 0x01, 0x00, 0x08, 0xD5}));
}

}  // namespace
