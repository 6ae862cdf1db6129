// Discovery against the emulator, with a main window of its own: a device in
// its bootloader never opens its transport, so no failed read tells of its
// leaving; the scans, which see the bus, do.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "Bus.h"
#include "EmulatorTestSupport.h"
#include "InProcessBackend.h"
#include "app/KVListBox.h"
#include "app/MainWindow.h"
#include "core/HalvCore.h"
#include "core/MenuEnhancer.h"
#include "core/PrefManager.h"
#include "platform/Screens.h"
#include "support/LogCapture.h"

namespace {

// Scans are 500 idle ticks apart; with a device in steady refresh a scan
// period spans many more ticks, since ticks with an answer outstanding do not
// count.
constexpr int kDiscoveryTicks = 20000;
const QString kSerial = QStringLiteral("S123");

// The bus as the program's HID layer, counting the scans.
class CountingBackend : public emulator::InProcessBackend {
 public:
  using InProcessBackend::InProcessBackend;
  std::vector<HidDeviceInfo> enumerate() override {
    ++scans;
    return InProcessBackend::enumerate();
  }
  int scans = 0;
};

emulator::DeviceConfig bootloaderDevice() {
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.label = "Boot";
  // It stays in its bootloader until it is told otherwise.
  config.bootloaderTime = -1;
  return config;
}

struct BootloaderDiscovery : ::testing::Test {
  BootloaderDiscovery() : backend(bus) {
    PrefManager::InitPrefs(QStringLiteral("bootloader-discovery-tests"));
    Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)}});
    App* app = theApp();
    previousCache = app->cacheFolderItem;
    app->cacheFolderItem = cache.path();
    MenuEnhancer::Init(app->menuNameIconMap());
    window = std::make_unique<MainWindow>();
    app->mainWin = window.get();
    app->KVDetectionEnable();
    HalvCore::logLevel = 0;
  }
  ~BootloaderDiscovery() override {
    App* app = theApp();
    app->DestroyKVList();
    app->mainWin = nullptr;
    window.reset();
    app->cacheFolderItem = previousCache;
    Screens::setFake(std::nullopt);
  }

  void step() {
    ++tick;
    bus.setHostTick(tick);
    theApp()->USBCommManager();
  }
  bool runUntil(const std::function<bool()>& done, int maxTicks) {
    for (int i = 0; i < maxTicks; ++i) {
      step();
      if (done()) return true;
    }
    return false;
  }
  // Runs until the next scan has been made.
  bool nextScan() {
    const int before = backend.scans;
    return runUntil([&] { return backend.scans > before; }, kDiscoveryTicks);
  }
  std::shared_ptr<Korvel> bootloader() const {
    for (const auto& kv : theApp()->connectedKorvels)
      if (kv->kboot) return kv;
    return nullptr;
  }
  std::shared_ptr<Korvel> bySerial(const QString& serial) const {
    for (const auto& kv : theApp()->connectedKorvels)
      if (kv->serialNumber == serial) return kv;
    return nullptr;
  }
  // The names of the devices the list's rows stand for.
  QStringList rows() const {
    QStringList names;
    for (int row = 0; row < window->KVListBox->RowCount(); ++row) {
      const std::shared_ptr<Korvel> kv = theApp()->GetKVByID(window->KVListBox->RowTag(row));
      names.append(kv ? kv->name : QStringLiteral("(gone)"));
    }
    names.sort();
    return names;
  }

  RegistryReset reset;
  LogCapture log;
  emulator::Bus bus;
  CountingBackend backend;
  std::unique_ptr<MainWindow> window;
  emulator::Time tick = 0;
  QTemporaryDir cache;
  QString previousCache;
};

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
