// The program's own HID seam (the hidapi form) over whatever libhidapi-hidraw
// is loaded: the stand-in test runs it against the emulated devices.
//   standin_seam_probe PRODUCT
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/Hid.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HidBackend& hid = HidBackend::instance();
  std::unique_ptr<HidDevice> device;
  for (const HidDeviceInfo& info : hid.enumerate())
    if (info.productString == QString::fromLatin1(argv[1])) device = hid.openPath(info.path);
  if (!device) {
    std::printf("missing\n");
    return 0;
  }
  std::printf("open %s\n", qPrintable(device->error()));
  std::printf("length %d\n", device->inputReportLength());
  device->setNonBlocking(true);

  unsigned char report[64] = {0, 0x03, 0x07, 0xF6};
  std::printf("write %d %s\n", device->write(report, static_cast<size_t>(device->inputReportLength())),
              qPrintable(device->error()));
  unsigned char in[64];
  int n = 0;
  for (int i = 0; i < 200 && n == 0; ++i) {
    n = device->read(in, sizeof in);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("read %d", n);
  for (int i = 0; i < n && i < in[0]; ++i) std::printf(" %02X", in[i]);
  std::printf(" %s\n", qPrintable(device->error()));

  // The configuration unplugs the device shortly after; reads then fail.
  for (int i = 0; i < 400 && n >= 0; ++i) {
    n = device->read(in, sizeof in);
    if (n >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("gone %d %s\n", n, qPrintable(device->error()));
  device->close();
  return 0;
}
