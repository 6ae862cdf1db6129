// The bundled emulated mixer through the real link: its inputs page holds one
// audio level widget of each layout; a channel toggle makes the device switch
// that flag, a level changed at the device moves the fader.
#include <gtest/gtest.h>

#include <QTest>

#include "Config.h"
#include "LinkDriver.h"
#include "platform/InputState.h"
#include "platform/MsTimer.h"
#include "widgets/NumberField.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/audio/ControlAudLevel.h"
#include "widgets/kvSlider.h"

namespace {

constexpr int kDiscoveryTicks = 30000;
constexpr int kEchoTicks = 2000;

// Loads the bundled devices onto a temporary bus and returns the mixer's configuration by value,
// since the bus and its devices end with the function. If "Mixer 1" is not found, the result is a
// default configuration.
emulator::DeviceConfig BundledMixer() {
  emulator::Bus scratch;
  emulator::configureFromFile(scratch, KORVEL_TEST_RESOURCES "/emulator/devices.json");
  emulator::Device* mixer = scratch.find("Mixer 1");
  return mixer ? mixer->config() : emulator::DeviceConfig{};
}

// A set-value block of the mixer's "Program Assign" in flag mode, as framed on the wire.
emulator::Bytes FlagFrame(uint8_t high, uint8_t low) {
  // The block has its full length and is zero beyond byte 4. Bytes 2 and 3 hold the weight of one
  // flag, high byte first, and the 6 in byte 4 selects flag mode.
  emulator::Bytes block(Korvel::kSetControlBlockLength, 0);
  block[0] = 26;
  block[1] = 25;
  block[2] = high;
  block[3] = low;
  block[4] = 6;
  return linktest::framed(block);
}

// The mixer runs behind the real link, and SetUp waits until its panel is built. Tests either
// click a widget and watch the device, or change the device and watch the widget.
class AudioLevelEmulator : public ::testing::Test {
 protected:
  FakeClock clock;
  linktest::LinkDriver link{BundledMixer()};

  void SetUp() override {
    widgettest::ResetInput();
    link.start();
    ASSERT_TRUE(link.runUntil([this] { return link.kv->interfaceStatus == Korvel::kInterfaceBuilt; },
                              kDiscoveryTicks));
    link.run(500);
  }
  void TearDown() override { InputState::clearFake(); }

  // Returns the common base class, so one lookup serves all three layouts. Null means no control,
  // no widget or a widget of another kind.
  ControlAudLevelBase* WidgetOf(int number) {
    const auto& control = link.kv->KVControls[size_t(number)];
    if (!control || control->controlInstances.empty()) return nullptr;
    return qobject_cast<ControlAudLevelBase*>(control->controlInstances.front().data());
  }
};

TEST_F(AudioLevelEmulator, TheInputsPageHoldsOneWidgetOfEachLayout) {
  // The numbers go up in twos because each level is followed by its assignment control.
  const std::pair<int, const char*> expected[] = {
      {20, "ControlAudLevel"}, {22, "ControlAudLevel2"}, {24, "ControlAudLevel8"}};
  int left = 0;
  for (const auto& [number, widgetClass] : expected) {
    ControlAudLevelBase* widget = WidgetOf(number);
    ASSERT_NE(widget, nullptr) << number;
    // The lookup casts only to the base class, so the exact layout has to be checked by class
    // name.
    EXPECT_EQ(QLatin1String(widget->metaObject()->className()), QLatin1String(widgetClass));
    EXPECT_EQ(widget->x(), left);
    left += 130;
    // The assignment control after it refreshes the same widget.
    EXPECT_EQ(link.kv->KVControls[size_t(number + 1)]->controlInstances.front().data(), widget);
  }
}

TEST_F(AudioLevelEmulator, AChannelToggleSwitchesTheDevicesFlagAndShowsItsEcho) {
  ControlAudLevelBase* eight = WidgetOf(24);
  ASSERT_NE(eight, nullptr);
  // 255 has the flags for channels 1 to 6, Tie and Invert set. Channel 5 (weight 64) is therefore
  // on and channel 8 (weight 512) off, so the two clicks cover both directions.
  ASSERT_EQ(link.device.value(25), 255);
  ASSERT_TRUE(eight->OutputBusAssign(5)->Value());
  const emulator::Time from = link.tick;

  QTest::mouseClick(eight->OutputBusAssign(8), Qt::LeftButton);
  QTest::mouseClick(eight->OutputBusAssign(5), Qt::LeftButton);
  // Adding 512 gives 767, and taking 64 away leaves 703.
  ASSERT_TRUE(link.runUntil([this] { return link.device.value(25) == (255 | 512) - 64; }, kEchoTicks));
  link.run(50);
  std::vector<emulator::Bytes> flagFrames;
  for (const auto& f : link.sentSince(from))
    if (f.frame.size() > 1 && f.frame[1] == 26) flagFrames.push_back(f.frame);
  // Each frame names just the flag that was clicked: 512 is 2 * 256 + 0, and 64 fits the low byte.
  // The device works out the new sum itself.
  EXPECT_EQ(flagFrames, (std::vector<emulator::Bytes>{FlagFrame(2, 0), FlagFrame(0, 64)}));
  EXPECT_TRUE(eight->OutputBusAssign(8)->Value());
  EXPECT_FALSE(eight->OutputBusAssign(5)->Value());
  EXPECT_TRUE(eight->OutputTie->Value());
}

TEST_F(AudioLevelEmulator, ALevelChangedAtTheDeviceMovesTheFader) {
  ControlAudLevelBase* two = WidgetOf(22);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->Slider->value(), 0);
  // The change is made in the device and not through the panel, so it can reach the fader only
  // over the link. With one decimal place, -300 reads as -30.
  ASSERT_TRUE(link.device.setValue(22, -300));
  ASSERT_TRUE(link.runUntil([two] { return two->Slider->value() == -300; }, kEchoTicks));
  EXPECT_EQ(two->ValueField->text(), QStringLiteral("-30"));
}

}  // namespace
