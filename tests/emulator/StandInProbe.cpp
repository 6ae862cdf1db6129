// A plain hidapi program: the stand-in test runs it against the emulated
// devices. It prints what it sees, one fact a line, and touches every
// function of hidapi.h so that a missing one shows.
//
//   standin_probe PRODUCT [LATE_PRODUCT]
// opens the first device whose product string is PRODUCT, asks it for its
// versions, and, with LATE_PRODUCT, waits up to three seconds for a device of
// that product string to be plugged in.
#include <hidapi.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string narrow(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

void printHex(const char* label, const unsigned char* data, int n) {
  std::printf("%s", label);
  for (int i = 0; i < n; ++i) std::printf(" %02X", data[i]);
  std::printf("\n");
}

bool findProduct(const char* product, std::string& path, unsigned short& vid, unsigned short& pid) {
  hid_device_info* all = hid_enumerate(0, 0);
  bool found = false;
  for (hid_device_info* d = all; d; d = d->next) {
    if (narrow(d->product_string) == product && !found) {
      path = d->path;
      vid = d->vendor_id;
      pid = d->product_id;
      found = true;
    }
  }
  hid_free_enumeration(all);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::printf("version %s %d.%d.%d\n", hid_version_str(), hid_version()->major, hid_version()->minor,
              hid_version()->patch);
  if (hid_init() != 0) return 3;

  hid_device_info* all = hid_enumerate(0, 0);
  for (hid_device_info* d = all; d; d = d->next)
    std::printf("device %s|%u|%s|%s\n", d->path, d->product_id, narrow(d->product_string).c_str(),
                narrow(d->serial_number).c_str());
  hid_free_enumeration(all);

  std::string path;
  unsigned short vid = 0, pid = 0;
  if (!findProduct(argv[1], path, vid, pid)) {
    std::printf("missing %s\n", argv[1]);
    return 0;
  }
  hid_device* dev = hid_open_path(path.c_str());
  if (!dev) {
    std::printf("open failed %s\n", narrow(hid_error(nullptr)).c_str());
    return 4;
  }
  std::printf("open %s\n", narrow(hid_error(dev)).c_str());

  // Report id 0, the version request, zeros to 64 bytes.
  unsigned char report[65] = {0, 0x03, 0x07, 0xF6};
  std::printf("write %d\n", hid_write(dev, report, 64));
  unsigned char in[64] = {};
  const int n = hid_read_timeout(dev, in, sizeof in, 2000);
  printHex("read", in, n > 0 && in[0] <= n ? in[0] : n);
  std::printf("readlength %d\n", n);
  hid_set_nonblocking(dev, 1);
  std::printf("empty %d\n", hid_read(dev, in, sizeof in));

  wchar_t text[64];
  hid_get_product_string(dev, text, 64);
  std::printf("product %s\n", narrow(text).c_str());
  hid_get_serial_number_string(dev, text, 64);
  std::printf("serial %s\n", narrow(text).c_str());
  hid_get_manufacturer_string(dev, text, 64);
  std::printf("manufacturer %s\n", narrow(text).c_str());
  if (hid_device_info* info = hid_get_device_info(dev)) std::printf("info %s|%u\n", info->path, info->product_id);
  std::printf("feature %d %d %d %d\n", hid_send_feature_report(dev, report, 8), hid_get_feature_report(dev, in, 8),
              hid_get_input_report(dev, in, 8), hid_get_indexed_string(dev, 1, text, 64));
  hid_close(dev);

  if (hid_device* again = hid_open(vid, pid, nullptr)) {
    std::printf("reopen %s\n", narrow(hid_error(again)).c_str());
    hid_close(again);
  }

  if (argc > 2) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!findProduct(argv[2], path, vid, pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("%s %s\n", findProduct(argv[2], path, vid, pid) ? "appeared" : "never", argv[2]);
  }
  std::printf("exit %d\n", hid_exit());
  return 0;
}
