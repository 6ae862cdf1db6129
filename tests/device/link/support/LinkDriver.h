#pragma once
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "Bus.h"
#include "InProcessBackend.h"
#include "device/link/Korvel.h"

// Runs one device's link against the emulator, tick by tick: each step sets
// the bus's clock to the host tick and calls the device's link tick once, so
// a test can say "this frame went out on tick N".
//
//   LinkDriver link(emulator::testing::twoMenuDevice());
//   link.start();                                   // discovery + Startup, tick 0
//   link.runUntilState(Korvel::kStateRefresh, 5000);
//   link.sent()                                     // frames to the device with their ticks
namespace linktest {

struct TimedFrame {
  emulator::Time tick = 0;
  emulator::Bytes frame;
};

class LinkDriver {
 public:
  explicit LinkDriver(emulator::DeviceConfig config);
  ~LinkDriver();
  LinkDriver(const LinkDriver&) = delete;
  LinkDriver& operator=(const LinkDriver&) = delete;

  // Does what discovery does for the emulated device: a transport from its
  // enumeration record, a device object, registration, Startup.
  void start();

  // One host tick: the clock moves on by one, then one link tick.
  void step();
  void run(int ticks);
  // Steps until done() holds after a tick; false when maxTicks went by first.
  bool runUntil(const std::function<bool()>& done, int maxTicks);
  bool runUntilState(qint64 state, int maxTicks);
  // Runs until the next frame to the device and gives it (tick 0 and no
  // bytes when none came within maxTicks).
  TimedFrame runUntilNextFrame(int maxTicks);

  // Every frame written to the device, and every report handed to the
  // host, with the tick of the write or read.
  std::vector<TimedFrame> sent() const;
  std::vector<TimedFrame> received() const;
  // The frames written at or after tick `from`.
  std::vector<TimedFrame> sentSince(emulator::Time from) const;

  // The menu cache folder the link's host points at while the driver lives.
  QString cacheFolder() const { return cache.path(); }

  emulator::Bus bus;
  emulator::Device& device;
  std::shared_ptr<Korvel> kv;
  emulator::Time tick = 0;

 private:
  std::vector<TimedFrame> frames(emulator::RecordEntry::Kind kind) const;

  // The driver's ties to the link's host. Two forms: with the application
  // (LinkDriverApp.cpp: its cache folder, its registry) and with the recording
  // host (LinkDriverRecording.cpp); a test binary links one of them.
  void attachHost();
  void registerDevice();
  void detachHost();

  emulator::InProcessBackend backend;
  QTemporaryDir cache;
  QString previousCacheFolder;
};

// A frame as the program writes it: [L][body][checksum].
emulator::Bytes framed(const emulator::Bytes& body);

}  // namespace linktest
