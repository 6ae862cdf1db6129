#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The HID seam: enumeration of HID devices and one open handle per device.
// The real form is hidapi (hidraw); tests install another backend, such as
// the device emulator, for as long as they need it.

// One enumerated HID device.
struct HidDeviceInfo {
  QString path;  // the system's path text; the device's identity on the bus
  int vendorId = 0;
  int productId = 0;
  QString productString;
  QString serialNumber;
  QString manufacturerString;
};

// An open device. Every call records its outcome: error() is "Success" after
// a call that found no error and the reason of the failure otherwise.
class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // One input report into data (at most maxLength bytes): its length, 0 when
  // no report is waiting (non-blocking), -1 on failure.
  virtual int read(unsigned char* data, size_t maxLength) = 0;
  // One report whose first byte is the report id (0: the device uses none).
  // The number of bytes written, or -1.
  virtual int write(const unsigned char* data, size_t length) = 0;
  virtual bool setNonBlocking(bool nonBlocking) = 0;
  virtual QString error() const = 0;
  // The device's largest input report in bytes (report id byte included when
  // the device uses report ids); -1 when the device does not state it.
  virtual int inputReportLength() const = 0;
  virtual void close() = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Every HID device present, in the backend's order.
  virtual std::vector<HidDeviceInfo> enumerate() = 0;
  // Opens a device by its path; null when it cannot be opened.
  virtual std::unique_ptr<HidDevice> openPath(const QString& path) = 0;

  // The backend in use: hidapi unless one was installed.
  static HidBackend& instance();
  // Installs a backend that the caller keeps alive; null restores hidapi.
  // Returns the backend installed before (null for hidapi).
  static HidBackend* install(HidBackend* backend);
};

// Installs a backend for the lifetime of this object.
class ScopedHidBackend {
 public:
  explicit ScopedHidBackend(HidBackend& backend) : previous(HidBackend::install(&backend)) {}
  ~ScopedHidBackend() { HidBackend::install(previous); }
  ScopedHidBackend(const ScopedHidBackend&) = delete;
  ScopedHidBackend& operator=(const ScopedHidBackend&) = delete;

 private:
  HidBackend* previous;
};

// The real form over hidapi.
class HidapiBackend : public HidBackend {
 public:
  std::vector<HidDeviceInfo> enumerate() override;
  std::unique_ptr<HidDevice> openPath(const QString& path) override;
};
