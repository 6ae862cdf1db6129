#pragma once
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Bus.h"
#include "InProcessBackend.h"
#include "KbootTestSupport.h"
#include "Protocol.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "core/MenuEnhancer.h"
#include "device/link/Korvel.h"
#include "firmware/ProgramFirmware.h"
#include "platform/MsTimer.h"
#include "windows/LoadSoftwareWindow.h"

// The whole program's side of an update against the emulator, tick by tick:
// each step moves the fake clock by the 2 ms period and the bus to the same
// tick, then runs one scheduler tick of the application (every device's
// link, discovery). Restarts, re-enumeration and the engine's pauses all
// run on these ticks; nothing waits on the wall clock.
namespace firmwaretest {

class UpdateDriver {
 public:
  static constexpr int kTickMs = 2;

  UpdateDriver() : backend(bus) {
    App* app = theApp();
    previousCache = app->cacheFolderItem;
    app->cacheFolderItem = cache.path();
    // The panel names its menus through the menu-name map, as at start-up.
    MenuEnhancer::Init(app->menuNameIconMap());
    app->RestartCommSchedule();
    app->KVDetectionEnable();
    HalvCore::logLevel = 0;
  }
  ~UpdateDriver() {
    App* app = theApp();
    app->DestroyKVList();
    app->setSelectedKV(nullptr);
    app->connectedKorvels.clear();
    app->cacheFolderItem = previousCache;
    app->KVDetectionEnable();
    delete LoadSoftwareWindow::existing();
    namespace PF = ProgramFirmware;
    PF::state = PF::kIdle;
    PF::programSerialNumber.clear();
    PF::softwareFile.clear();
    PF::programScript.clear();
    PF::programLength = -1;
    PF::hexCode.clear();
  }

  void step() {
    ++tick;
    clock.advance(kTickMs);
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
  // The registered device whose serial number is given, in its link state `state`.
  std::shared_ptr<Korvel> device(const QString& serial, qint64 state = -1) const {
    for (const auto& kv : theApp()->connectedKorvels)
      if (kv->serialNumber == serial && (state < 0 || kv->commControlState == state)) return kv;
    return nullptr;
  }
  // Message bodies (command first) written to a device, in order, from record position `from`.
  std::vector<emulator::Bytes> sentBodies(const emulator::Device& d, size_t from = 0) const {
    std::vector<emulator::Bytes> out;
    const auto& record = bus.record();
    for (size_t i = from; i < record.size(); ++i) {
      const auto& e = record[i];
      if (e.source != &d || e.kind != emulator::RecordEntry::Kind::ToDevice || e.frame.size() < 2) continue;
      out.emplace_back(e.frame.begin() + 1, e.frame.end() - 1);
    }
    return out;
  }

  FakeClock clock;
  emulator::Bus bus;
  emulator::InProcessBackend backend;
  kboottest::KbootFixture kboot;  // recording tool runner and scripted dialogs
  emulator::Time tick = 0;

 private:
  QTemporaryDir cache;
  QString previousCache;
};

}  // namespace firmwaretest
