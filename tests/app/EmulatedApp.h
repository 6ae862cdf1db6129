#pragma once
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "AppTestSupport.h"
#include "Bus.h"
#include "EmulatorTestSupport.h"
#include "InProcessBackend.h"
#include "app/App.h"
#include "app/KVListBox.h"
#include "app/MainWindow.h"
#include "core/HalvCore.h"
#include "core/MenuEnhancer.h"
#include "core/PrefManager.h"
#include "device/link/Korvel.h"
#include "platform/Screens.h"
#include "support/LogCapture.h"

// The real application object with a main window of its own, ticked as its
// 2 ms timer ticks it, against emulated devices on a bus.
namespace emulatedapp {

// Scans are 500 idle ticks apart; with a device in steady refresh a scan
// period spans many more ticks, since ticks with an answer outstanding do not
// count.
constexpr int kDiscoveryTicks = 20000;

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

// A device that stays in its bootloader until it is told otherwise.
inline emulator::DeviceConfig bootloaderDevice() {
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.label = "Boot";
  config.bootloaderTime = -1;
  return config;
}

struct EmulatedApp {
  EmulatedApp() : backend(bus) {
    PrefManager::InitPrefs(QStringLiteral("emulated-app-tests"));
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
  ~EmulatedApp() {
    App* app = theApp();
    app->DestroyKVList();
    app->mainWin = nullptr;
    window.reset();
    app->cacheFolderItem = previousCache;
    Screens::setFake(std::nullopt);
  }
  EmulatedApp(const EmulatedApp&) = delete;
  EmulatedApp& operator=(const EmulatedApp&) = delete;

  void step() {
    ++tick;
    bus.setHostTick(tick);
    theApp()->USBCommManager();
  }
  bool runUntil(const std::function<bool()>& done, int maxTicks = kDiscoveryTicks) {
    for (int i = 0; i < maxTicks; ++i) {
      step();
      if (done()) return true;
    }
    return false;
  }
  // Runs until the next scan has been made.
  bool nextScan() {
    const int before = backend.scans;
    return runUntil([&] { return backend.scans > before; });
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

}  // namespace emulatedapp
