/*
 * Lists and opens HID devices through hidapi, behind a backend that can be swapped at run time.
 * Opening a path wraps hidapi's handle in a device object, which owns it until it is closed and
 * works out the input report length once, at construction. Calls on the open device leave their
 * outcome as text for error().
 */
#include "Hid.h"

#include <dlfcn.h>
#include <hidapi.h>

#include "HidReportDescriptor.h"

namespace {
HidBackend* g_installed = nullptr;

constexpr int kDefaultInputReportLength = 64;
constexpr size_t kMaxDescriptorBytes = 4096;
const QString kSuccess = QStringLiteral("Success");

QString fromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

// hidapi 0.14 and later can read the descriptor themselves (the stand-in
// library of the tests offers it too); 0.13 cannot, so look it up at run time.
using GetReportDescriptorFn = int (*)(hid_device*, unsigned char*, size_t);
// The lookup runs once and its result, null included, is kept. The cast is unchecked, so the
// declared signature must match the library's.
GetReportDescriptorFn libraryDescriptorReader() {
  static const auto reader =
      reinterpret_cast<GetReportDescriptorFn>(dlsym(RTLD_DEFAULT, "hid_get_report_descriptor"));
  return reader;
}

int readInputReportLength(hid_device* handle, const QString& path) {
  // The path is tried first; the open handle is asked just when that gives no bytes.
  std::vector<unsigned char> descriptor = HidReportDescriptor::readHidrawDescriptor(path);
  if (descriptor.empty()) {
    if (GetReportDescriptorFn reader = libraryDescriptorReader()) {
      descriptor.resize(kMaxDescriptorBytes);
      const int n = reader(handle, descriptor.data(), descriptor.size());
      // Cut to the bytes really read; a failure leaves it empty, which parses as -1 and ends in
      // the default of 64.
      descriptor.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
  }
  const int length = HidReportDescriptor::inputReportLength(descriptor.data(), descriptor.size());
  return length > 0 ? length : kDefaultInputReportLength;
}

class HidapiDevice : public HidDevice {
 public:
  HidapiDevice(hid_device* handle, const QString& path)
      : handle(handle), reportLength(readInputReportLength(handle, path)) {}
  ~HidapiDevice() override { close(); }

  int read(unsigned char* data, size_t maxLength) override {
    if (!handle) return closedFailure();
    const int n = hid_read(handle, data, maxLength);
    // Zero means no report was waiting, which counts as success.
    note(n >= 0);
    return n;
  }
  int write(const unsigned char* data, size_t length) override {
    if (!handle) return closedFailure();
    const int n = hid_write(handle, data, length);
    note(n >= 0);
    return n;
  }
  bool setNonBlocking(bool nonBlocking) override {
    // closedFailure() returns -1, so this records the error and yields false in one step.
    if (!handle) return closedFailure() == 0;
    const bool ok = hid_set_nonblocking(handle, nonBlocking ? 1 : 0) == 0;
    note(ok);
    return ok;
  }
  QString error() const override { return lastError; }
  int inputReportLength() const override { return reportLength; }
  // Clearing the handle makes a second close, such as the destructor's, do nothing, and lets later
  // calls fail with an error text.
  void close() override {
    if (!handle) return;
    hid_close(handle);
    handle = nullptr;
  }

 private:
  // hidapi keeps its last error text per handle; a successful call may leave
  // an older text behind, so the outcome of each call decides here.
  void note(bool ok) {
    if (ok) {
      lastError = kSuccess;
      return;
    }
    lastError = fromWide(hid_error(handle));
    // A failed call may come with no text or with "Success"; neither may stand as the reason,
    // since error() would then hide the failure.
    if (lastError.isEmpty() || lastError == kSuccess) lastError = QStringLiteral("Unknown HID error");
  }
  int closedFailure() {
    lastError = QStringLiteral("Device is closed");
    return -1;
  }

  hid_device* handle;
  int reportLength;
  QString lastError = kSuccess;
};
}  // namespace

HidBackend& HidBackend::instance() {
  static HidapiBackend hidapi;
  return g_installed ? *g_installed : hidapi;
}

HidBackend* HidBackend::install(HidBackend* backend) {
  HidBackend* previous = g_installed;
  g_installed = backend;
  return previous;
}

std::vector<HidDeviceInfo> HidapiBackend::enumerate() {
  std::vector<HidDeviceInfo> devices;
  // Zero for vendor and product matches all devices. A null list skips the loop and gives an empty
  // result.
  hid_device_info* first = hid_enumerate(0, 0);
  for (hid_device_info* entry = first; entry; entry = entry->next) {
    HidDeviceInfo info;
    info.path = QString::fromLocal8Bit(entry->path ? entry->path : "");
    info.vendorId = entry->vendor_id;
    info.productId = entry->product_id;
    info.productString = fromWide(entry->product_string);
    info.serialNumber = fromWide(entry->serial_number);
    info.manufacturerString = fromWide(entry->manufacturer_string);
    devices.push_back(std::move(info));
  }
  // The strings belong to this list, so they are copied into QStrings before it is freed.
  hid_free_enumeration(first);
  return devices;
}

std::unique_ptr<HidDevice> HidapiBackend::openPath(const QString& path) {
  // Reverses the fromLocal8Bit conversion in enumerate(), so a listed path reaches hidapi in its
  // own encoding.
  hid_device* handle = hid_open_path(path.toLocal8Bit().constData());
  if (!handle) return nullptr;
  return std::make_unique<HidapiDevice>(handle, path);
}
