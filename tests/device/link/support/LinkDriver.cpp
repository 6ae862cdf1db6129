/*
 * Runs one emulated device's link from a test and lets the test read back the frames that crossed
 * the bus. start() finds the device among the enumerated HID devices and creates kv, so it must
 * come before any stepping call. Each step moves the shared tick on, and the bus stamps its record
 * with it. The frame queries filter that record afterwards and keep no copy of their own.
 */
#include "LinkDriver.h"

#include <stdexcept>

#include "Protocol.h"
#include "device/link/KVHID.h"
#include "platform/Hid.h"

namespace linktest {

LinkDriver::LinkDriver(emulator::DeviceConfig config) : device(bus.add(std::move(config))), backend(bus) {
  attachHost();
}

LinkDriver::~LinkDriver() {
  // kv is null when start() never ran or threw. The close comes before detachHost(), while the
  // link's host still points at this driver's cache folder.
  if (kv && kv->korvelStatus != Korvel::kStatusClosed) kv->Close(false);
  detachHost();
}

void LinkDriver::start() {
  for (const HidDeviceInfo& info : HidBackend::instance().enumerate()) {
    if (info.path.toStdString() != device.path()) continue;
    kv = std::make_shared<Korvel>(std::make_shared<KVHID>(info));
    registerDevice();
    // Set before Startup, so frames written during Startup carry the driver's tick.
    bus.setHostTick(tick);
    kv->Startup();
    return;
  }
  throw std::runtime_error("the emulated device is not on the bus");
}

void LinkDriver::step() {
  ++tick;
  bus.setHostTick(tick);
  kv->KVCommControl();
}

void LinkDriver::run(int ticks) {
  for (int i = 0; i < ticks; ++i) step();
}

bool LinkDriver::runUntil(const std::function<bool()>& done, int maxTicks) {
  // The condition is tested only after a step: one that already holds still costs a tick, and a
  // maxTicks of 0 gives false.
  for (int i = 0; i < maxTicks; ++i) {
    step();
    if (done()) return true;
  }
  return false;
}

bool LinkDriver::runUntilState(qint64 state, int maxTicks) {
  return runUntil([this, state] { return kv->commControlState == state; }, maxTicks);
}

TimedFrame LinkDriver::runUntilNextFrame(int maxTicks) {
  const size_t before = sent().size();
  if (!runUntil([this, before] { return sent().size() > before; }, maxTicks)) return {};
  // A single tick may write several frames; index `before` picks the first new one.
  return sent()[before];
}

std::vector<TimedFrame> LinkDriver::frames(emulator::RecordEntry::Kind kind) const {
  std::vector<TimedFrame> out;
  for (const emulator::RecordEntry& entry : bus.record()) {
    // The record belongs to the whole bus, so the source pointer keeps other devices' entries out.
    if (entry.kind == kind && entry.source == &device) out.push_back({entry.tick, entry.frame});
  }
  return out;
}

std::vector<TimedFrame> LinkDriver::sent() const { return frames(emulator::RecordEntry::Kind::ToDevice); }

std::vector<TimedFrame> LinkDriver::received() const { return frames(emulator::RecordEntry::Kind::ToHost); }

std::vector<TimedFrame> LinkDriver::sentSince(emulator::Time from) const {
  std::vector<TimedFrame> out;
  // sent() builds a fresh vector, so moving frames out of it leaves the bus's record intact.
  for (TimedFrame& f : sent()) {
    if (f.tick >= from) out.push_back(std::move(f));
  }
  return out;
}

emulator::Bytes framed(const emulator::Bytes& body) { return emulator::frame(body); }

}  // namespace linktest
