/*
 * Connects the program's HID interface to the emulated bus. Constructing the backend installs it
 * as the current one, enumerate translates the bus's device list, and openPath wraps a bus handle
 * in an EmulatedHidDevice that forwards reads and writes. The backend and its devices hold only
 * references to the bus, so the bus must outlive them.
 */
#include "InProcessBackend.h"

namespace emulator {
namespace {

constexpr int kDefaultInputReportLength = 64;

class EmulatedHidDevice : public HidDevice {
 public:
  // A declared length of 0 or less falls back to 64. A length that changes later is not noticed by
  // this object.
  EmulatedHidDevice(Bus& bus, int handle) : bus(bus), handle(handle) {
    // As the real form does: the length is read once, when the device is opened.
    const int declared = bus.inputReportLength(handle);
    reportLength = declared > 0 ? declared : kDefaultInputReportLength;
  }
  ~EmulatedHidDevice() override { close(); }

  int read(unsigned char* data, size_t maxLength) override {
    if (closed) return -1;
    return bus.read(handle, data, maxLength);
  }
  int write(const unsigned char* data, size_t length) override {
    if (closed) return -1;
    return bus.write(handle, data, length);
  }
  // The flag is ignored; the result only tells whether the device is still open.
  bool setNonBlocking(bool) override { return !closed; }
  QString error() const override {
    return closed ? QStringLiteral("Device is closed") : QString::fromStdString(bus.error(handle));
  }
  int inputReportLength() const override { return reportLength; }
  void close() override {
    // Lets the destructor run after an explicit close without closing the bus handle twice.
    if (closed) return;
    bus.close(handle);
    closed = true;
  }

 private:
  Bus& bus;
  int handle;
  int reportLength = kDefaultInputReportLength;
  bool closed = false;
};

}  // namespace

// install returns the backend it replaces. Nested backends must be destroyed in reverse order, or
// an outdated one is put back.
InProcessBackend::InProcessBackend(Bus& bus) : bus(bus), previous(HidBackend::install(this)) {}

InProcessBackend::~InProcessBackend() { HidBackend::install(previous); }

std::vector<HidDeviceInfo> InProcessBackend::enumerate() {
  std::vector<HidDeviceInfo> list;
  for (const EnumeratedDevice& d : bus.enumerate()) {
    HidDeviceInfo info;
    info.path = QString::fromStdString(d.path);
    info.vendorId = d.vendorId;
    info.productId = d.productId;
    info.productString = QString::fromLatin1(d.productString.data(), static_cast<qsizetype>(d.productString.size()));
    info.serialNumber = QString::fromLatin1(d.serialNumber.data(), static_cast<qsizetype>(d.serialNumber.size()));
    info.manufacturerString = QStringLiteral("Korvel");
    list.push_back(std::move(info));
  }
  return list;
}

std::unique_ptr<HidDevice> InProcessBackend::openPath(const QString& path) {
  const int handle = bus.open(path.toStdString());
  if (handle < 0) return nullptr;
  return std::make_unique<EmulatedHidDevice>(bus, handle);
}

}  // namespace emulator
