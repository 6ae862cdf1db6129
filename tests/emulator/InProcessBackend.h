#pragma once
#include "Bus.h"
#include "platform/Hid.h"

// Routes the program's HID seam to the emulated devices of a bus for as long
// as it lives:
//
//   emulator::Bus bus;
//   emulator::Device& mixer = bus.add(config);
//   emulator::InProcessBackend hid(bus);  // HidBackend::instance() is now the bus
//   ... for each host tick t: bus.setHostTick(t); device.KVCommControl(); ...
//   bus.frames(mixer, emulator::RecordEntry::Kind::ToDevice)
namespace emulator {

class InProcessBackend : public HidBackend {
 public:
  explicit InProcessBackend(Bus& bus);
  ~InProcessBackend() override;
  InProcessBackend(const InProcessBackend&) = delete;
  InProcessBackend& operator=(const InProcessBackend&) = delete;

  std::vector<HidDeviceInfo> enumerate() override;
  std::unique_ptr<HidDevice> openPath(const QString& path) override;

 private:
  Bus& bus;
  HidBackend* previous;
};

}  // namespace emulator
