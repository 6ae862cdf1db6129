/*
 * Carries the HID calls of a host to emulated devices and keeps account of what passed.
 * Enumerating, opening, reading and writing first run the devices up to the current tick, so a
 * plug event that has come due takes effect before the call looks at them. A handle remembers the
 * device and its plug-in generation, and deviceOf compares both before a read or write goes
 * through. What is handed to note reaches the listener, the kept record, or both.
 */
#include "Bus.h"

#include <algorithm>

namespace emulator {
namespace {
// hidapi's own texts for a device that has gone (hidraw).
const char* const kReadGone = "hid_read_timeout: unexpected poll error (device disconnected)";
const char* const kWriteGone = "No such device";
const char* const kNoHandle = "Invalid device handle";
const char* const kSuccess = "Success";
}  // namespace

// Devices are held by pointer, so the returned reference stays good when the vector grows.
Device& Bus::add(DeviceConfig config, Time plugInAt) {
  all.push_back(std::make_unique<Device>(*this, std::move(config)));
  Device& device = *all.back();
  if (plugInAt >= 0) device.plugIn(plugInAt);
  return device;
}

Device* Bus::find(const std::string& label) const {
  for (const auto& device : all)
    if (device->label() == label) return device.get();
  return nullptr;
}

// The clock is set first, so a device that asks now() while it advances sees the new tick.
void Bus::setHostTick(Time tick) {
  clock = tick;
  for (const auto& device : all) device->advance(clock);
}

std::string Bus::newPath() {
  const auto pathOf = [](int number) { return "/dev/korvel-emulator/" + std::to_string(number); };
  if (pathNaming == PathNaming::Fresh) return pathOf(nextPath++);
  // With 0 and 2 in use this gives 1. Unplugged devices do not count, so their numbers are free
  // again.
  for (int number = 0;; ++number) {
    const std::string path = pathOf(number);
    if (std::none_of(all.begin(), all.end(), [&](const auto& d) { return d->pluggedIn() && d->path() == path; }))
      return path;
  }
}

void Bus::note(RecordEntry entry) {
  // The listener comes first because the next line moves the entry's contents away.
  if (recordListener) recordListener(entry);
  if (keepRecord) entries.push_back(std::move(entry));
}

std::vector<EnumeratedDevice> Bus::enumerate() {
  setHostTick(clock);
  std::vector<EnumeratedDevice> list;
  for (const auto& device : all) {
    if (!device->pluggedIn()) continue;
    const UsbIdentity& usb = device->usbIdentity();
    list.push_back({device->path(), device->config().vendorId, usb.productId, usb.productString,
                    device->usbSerialNumber()});
  }
  return list;
}

int Bus::open(const std::string& path) {
  setHostTick(clock);
  for (const auto& device : all) {
    if (device->pluggedIn() && device->path() == path) {
      // Numbers are not handed out again after close, so an old id cannot reach a newer handle.
      const int id = nextHandle++;
      handles[id] = {device.get(), device->generation(), kSuccess};
      return id;
    }
  }
  return -1;
}

Bus::Handle* Bus::handle(int id) {
  auto it = handles.find(id);
  return it == handles.end() ? nullptr : &it->second;
}

const Bus::Handle* Bus::handle(int id) const {
  auto it = handles.find(id);
  return it == handles.end() ? nullptr : &it->second;
}

Device* Bus::deviceOf(int id) const {
  const Handle* h = handle(id);
  // A device that left and came back has a new generation, so the old handle stays dead and the
  // host must open it again.
  if (!h || !h->device->pluggedIn() || h->device->generation() != h->generation) return nullptr;
  return h->device;
}

int Bus::read(int id, uint8_t* data, size_t maxLength) {
  setHostTick(clock);
  Handle* h = handle(id);
  if (!h) return -1;
  Device* device = deviceOf(id);
  if (!device) {
    h->lastError = kReadGone;
    return -1;
  }
  h->lastError = kSuccess;
  std::optional<Bytes> report = device->hostRead();
  if (!report) return 0;
  // A longer report is cut: 64 bytes into a buffer of 32 copies and returns 32.
  const size_t n = std::min(maxLength, report->size());
  std::copy_n(report->begin(), n, data);
  return static_cast<int>(n);
}

int Bus::write(int id, const uint8_t* data, size_t length) {
  setHostTick(clock);
  Handle* h = handle(id);
  if (!h) return -1;
  Device* device = deviceOf(id);
  if (!device) {
    h->lastError = kWriteGone;
    return -1;
  }
  // Asked before the frame is delivered: a device that leaves on this write fails it as if already
  // gone, and hostWrite does not see the frame.
  if (device->leavesOnWrite(data, length)) {
    h->lastError = kWriteGone;
    return -1;
  }
  h->lastError = kSuccess;
  device->hostWrite(data, length);
  return static_cast<int>(length);
}

std::string Bus::error(int id) const {
  const Handle* h = handle(id);
  return h ? h->lastError : kNoHandle;
}

// What the device declared when it was opened stays known after it has gone.
int Bus::inputReportLength(int id) const {
  const Handle* h = handle(id);
  return h ? h->device->config().inputReportLength : -1;
}

Bytes Bus::reportDescriptor(int id) const {
  const Handle* h = handle(id);
  return h ? h->device->reportDescriptor() : Bytes();
}

void Bus::close(int id) { handles.erase(id); }

// Compares the device's address rather than its label, so two devices with the same label stay
// apart.
std::vector<Bytes> Bus::frames(const Device& device, RecordEntry::Kind kind) const {
  std::vector<Bytes> out;
  for (const RecordEntry& entry : entries)
    if (entry.source == &device && entry.kind == kind) out.push_back(entry.frame);
  return out;
}

}  // namespace emulator
