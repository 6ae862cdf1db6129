// Discovery against the emulator, with a main window of its own: a device in
// its bootloader never opens its transport, so no failed read tells of its
// leaving; the scans, which see the bus, do.
#include <gtest/gtest.h>

#include "EmulatedApp.h"
#include "EmulatorTestSupport.h"

namespace {

using emulatedapp::bootloaderDevice;
using emulatedapp::kDiscoveryTicks;
const QString kSerial = QStringLiteral("S123");

struct BootloaderDiscovery : ::testing::Test, emulatedapp::EmulatedApp {};

// Unplugged, the bootloader device leaves the registry and the list at the
// next scan, as a lost device does; the device beside it, whose link is open,
// is left as it is. Plugged in again, it comes back as one row.
TEST_F(BootloaderDiscovery, AnUnpluggedBootloaderDeviceLeavesAtTheNextScanAndComesBackAsOneRow) {
  emulator::Device& boot = bus.add(bootloaderDevice(), -1);
  boot.plugIn(0, emulator::Mode::Bootloader);
  emulator::DeviceConfig other = emulator::testing::twoMenuDevice();
  other.label = "Unit B";
  other.description.name = "Unit B";
  other.description.serialNumber = "S777";
  bus.add(other);
  ASSERT_TRUE(runUntil(
      [&] {
        const auto b = bySerial("S777");
        return bootloader() && b && b->commControlState == Korvel::kStateRefresh;
      },
      kDiscoveryTicks))
      << log.lines.join('\n').toStdString();
  const std::shared_ptr<Korvel> unitB = bySerial("S777");
  const std::shared_ptr<Korvel> first = bootloader();
  EXPECT_EQ(rows(), (QStringList{"Kinetis Bootloader", "Unit B"}));

  boot.unplug(tick);
  ASSERT_TRUE(nextScan());
  EXPECT_FALSE(bootloader());
  EXPECT_FALSE(theApp()->connectedKorvels.contains(first));
  EXPECT_EQ(first->korvelStatus, Korvel::kStatusClosed);
  EXPECT_EQ(rows(), QStringList{"Unit B"});
  EXPECT_TRUE(log.contains("INFO: FindUnconnectedKorvels(): Kinetis Bootloader has left the bus."));
  EXPECT_EQ(bySerial("S777"), unitB);
  EXPECT_TRUE(unitB->commEnabled);

  boot.plugIn(tick, emulator::Mode::Bootloader);
  ASSERT_TRUE(nextScan());
  ASSERT_TRUE(bootloader());
  EXPECT_NE(bootloader()->id(), first->id());
  // Later scans find it registered: still one row.
  ASSERT_TRUE(nextScan());
  ASSERT_TRUE(nextScan());
  EXPECT_EQ(rows(), (QStringList{"Kinetis Bootloader", "Unit B"}));
  EXPECT_EQ(theApp()->connectedKorvels.size(), 2);
  EXPECT_EQ(bySerial("S777"), unitB);
}

// Its programmer's last step resets the co-processor, which comes back as the
// device in its own firmware, on the same path when the system reuses the
// number. The bootloader's object must not hold that path.
TEST_F(BootloaderDiscovery, ABootloaderThatRestartsAsTheDeviceOnItsPathMakesWayForIt) {
  bus.setPathNaming(emulator::Bus::PathNaming::LowestFree);
  emulator::Device& boot = bus.add(bootloaderDevice(), -1);
  boot.plugIn(0, emulator::Mode::Bootloader);
  ASSERT_TRUE(nextScan());
  ASSERT_TRUE(bootloader());
  const std::string path = boot.path();
  // Gone and back between two scans.
  boot.reenumerate(emulator::Mode::Normal, tick, 50);
  ASSERT_TRUE(runUntil([&] { return bySerial(kSerial) && bySerial(kSerial)->commControlState ==
                                                              Korvel::kStateRefresh; },
                       kDiscoveryTicks));
  EXPECT_EQ(boot.path(), path);
  EXPECT_FALSE(bootloader());
  EXPECT_EQ(rows(), QStringList{"Unit A"});
}

// A bootloader device that the firmware update has taken (the co-processor
// step programs it) is the update's to end.
TEST_F(BootloaderDiscovery, ABootloaderDeviceTheUpdateHasTakenIsLeftToTheUpdate) {
  emulator::Device& boot = bus.add(bootloaderDevice(), -1);
  boot.plugIn(0, emulator::Mode::Bootloader);
  ASSERT_TRUE(nextScan());
  const std::shared_ptr<Korvel> kv = bootloader();
  ASSERT_TRUE(kv);
  kv->commControlState = Korvel::kStateFirmware;
  boot.unplug(tick);
  ASSERT_TRUE(nextScan());
  EXPECT_TRUE(theApp()->connectedKorvels.contains(kv));
  kv->commControlState = Korvel::kStateNotStarted;
  ASSERT_TRUE(nextScan());
  EXPECT_FALSE(theApp()->connectedKorvels.contains(kv));
  EXPECT_TRUE(rows().isEmpty());
}

}  // namespace
