// Whole exchanges with the emulated device that reach the application's side:
// user changes echoed into the model redraw the control's widgets, and the
// co-processor's acknowledgement reaches the firmware update.
#include <gtest/gtest.h>

#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "RichDevice.h"
#include "device/interface/KVControlContainer.h"
#include "device/model/KVControl.h"
#include "firmware/ProgramFirmware.h"

namespace linktest {
namespace {

constexpr int kDiscoveryTicks = 40000;

class CountingWidget : public KVControlContainer {
 public:
  void UpdateDisplay() override { ++refreshes; }
  int refreshes = 0;
};

// A user change goes out after the refresh under way is answered; its echo
// lands in the model and redraws the control's widgets, also when the device
// refused the change or kept the value; a refresh that finds nothing changed
// redraws nothing.
TEST(Discovery, UserChangesAreEchoedIntoTheModel) {
  LogCapture log;
  LinkDriver link(richDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  Korvel& kv = *link.kv;
  kv.menuSelected = 0;
  auto* widget = new CountingWidget();
  kv.KVControls[0]->controlInstances.push_back(widget);

  // steady refreshes of an unchanged device redraw nothing
  link.run(400);
  EXPECT_EQ(widget->refreshes, 0);

  struct Step {
    int sent;
    int deviceValue;
    int refreshesAfter;
  };
  // accepted; refused (clamped to the maximum); kept as it was
  const Step steps[] = {{50, 50, 1}, {500, 100, 2}, {100, 100, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.sent);
    kv.SetControl(0, s.sent, std::nullopt, 0);
    const emulator::Time from = link.tick;
    ASSERT_TRUE(link.runUntilState(Korvel::kStateWaitUserChange, 300));
    const auto frames = link.sentSince(from);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().frame.size(), 42u);
    EXPECT_EQ(hex(emulator::Bytes(frames.back().frame.begin() + 1, frames.back().frame.begin() + 6)),
              hex({0x1A, 0x00, static_cast<uint8_t>((s.sent >> 8) & 0xFF), static_cast<uint8_t>(s.sent & 0xFF), 0}));
    ASSERT_TRUE(link.runUntil([&] { return kv.commControlState != Korvel::kStateWaitUserChange; }, 300));
    // a screen-selection device asks for its status after the echo
    EXPECT_EQ(kv.commControlState, Korvel::kStateAskTaviStatus);
    EXPECT_EQ(link.device.value(0), s.deviceValue);
    EXPECT_EQ(kv.KVControls[0]->controlValueCurrent, s.deviceValue);
    EXPECT_EQ(widget->refreshes, s.refreshesAfter);
  }
  EXPECT_EQ(countLines(log, QStringLiteral("DBUG: User Changed Value for Control: 0")), 3);
  delete widget;
}
// The go-to-kernel request in the programming state: the co-processor's
// acknowledgement reaches the firmware update, then the device leaves the bus.
TEST(Discovery, CoProcessorAcknowledgementInTheProgrammingState) {
  LogCapture log;
  emulator::DeviceConfig config = richDevice();
  config.usb = {"Korvel Enhanced", 2064};
  config.vantor = emulator::VantorInfo{};
  LinkDriver link(config);
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  ASSERT_TRUE(link.kv->hasVantor);
  link.kv->commControlState = Korvel::kStateFirmware;
  ProgramFirmware::state = ProgramFirmware::kKernelWait;
  link.kv->GoToKernel();
  const bool closed = link.runUntil([&] { return !link.kv->commEnabled; }, 2000);
  ProgramFirmware::state = ProgramFirmware::kIdle;
  ASSERT_TRUE(closed);
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: KV.GoToKernel() Rack 2")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: vantorMessageHandler(): VANTOR_KV_GOKERNEL_ACK Received")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Go Kernel Ack received.")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Closing connection to Rack 2")));
}

}  // namespace
}  // namespace linktest
