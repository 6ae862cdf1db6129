#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Device.h"

// The emulated USB bus: the devices, the clock, the open handles and the
// record of every frame each way. The in-process HID backend and the stand-in
// hidapi library are both thin layers over it.
namespace emulator {

struct RecordEntry {
  enum class Kind { ToDevice, ToHost, PlugIn, Unplug };
  Time tick = 0;
  Kind kind = Kind::ToDevice;
  std::string device;  // the device's label
  std::string path;
  // ToDevice: the frame after the report id, its first L bytes when L is a
  // valid length; ToHost: the frame of the report handed to the host.
  Bytes frame;
  size_t reportLength = 0;  // bytes written (report id included) or handed over
  std::string note;         // "bad checksum", "bogus length", or the product string of a plug event
  const Device* source = nullptr;
};

struct EnumeratedDevice {
  std::string path;
  int vendorId = 0;
  int productId = 0;
  std::string productString;
  std::string serialNumber;
};

class Bus {
 public:
  Bus() = default;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // How a device that plugs in is named. Fresh: a path never given before.
  // LowestFree: the lowest number that no plugged-in device holds, as the
  // kernel hands out hidraw minors, so a device that leaves and comes back
  // while no other device plugged in is back on the path it had.
  enum class PathNaming { Fresh, LowestFree };
  void setPathNaming(PathNaming naming) { pathNaming = naming; }

  // A new device, plugged in at `plugInAt` (at once when it is not in the
  // future); a negative time leaves it unplugged until plugIn.
  Device& add(DeviceConfig config, Time plugInAt = 0);
  const std::vector<std::unique_ptr<Device>>& devices() const { return all; }
  Device* find(const std::string& label) const;

  // The clock: the host's tick number in process. Moving it runs every plug
  // event and mode change that is due, in time order.
  void setHostTick(Time tick);
  Time hostTick() const { return clock; }

  // ---- The HID level
  std::vector<EnumeratedDevice> enumerate();
  int open(const std::string& path);  // a handle, or -1 when no such device is plugged in
  // hidapi's results: bytes, 0 when no report is due, -1 when the device has gone.
  int read(int handle, uint8_t* data, size_t maxLength);
  int write(int handle, const uint8_t* data, size_t length);
  // "Success", or hidapi's text of the last failure on this handle.
  std::string error(int handle) const;
  int inputReportLength(int handle) const;
  Bytes reportDescriptor(int handle) const;
  void close(int handle);
  // The device behind a handle while it is the same plug-in, else null.
  Device* deviceOf(int handle) const;

  // ---- The record
  const std::vector<RecordEntry>& record() const { return entries; }
  // The frames of one device in one direction, in order.
  std::vector<Bytes> frames(const Device& device, RecordEntry::Kind kind) const;
  void clearRecord() { entries.clear(); }
  // Called with every new entry (the stand-in library writes them to a file).
  void setRecordListener(std::function<void(const RecordEntry&)> listener) { recordListener = std::move(listener); }
  // A long run (the stand-in library) hands entries to its listener only.
  void setKeepRecord(bool keep) { keepRecord = keep; }

  // ---- Used by the devices
  Time now() const { return clock; }
  std::string newPath();
  void note(RecordEntry entry);

 private:
  struct Handle {
    Device* device = nullptr;
    int generation = 0;
    std::string lastError = "Success";
  };
  Handle* handle(int id);
  const Handle* handle(int id) const;

  std::vector<std::unique_ptr<Device>> all;
  std::map<int, Handle> handles;
  int nextHandle = 1;
  int nextPath = 0;
  PathNaming pathNaming = PathNaming::Fresh;
  Time clock = 0;
  std::vector<RecordEntry> entries;
  bool keepRecord = true;
  std::function<void(const RecordEntry&)> recordListener;
};

}  // namespace emulator
