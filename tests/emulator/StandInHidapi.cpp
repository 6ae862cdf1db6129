// A stand-in for libhidapi-hidraw.so.0 whose devices are emulated: put the
// folder of this library first on LD_LIBRARY_PATH and a program linked against
// hidapi talks to the devices that KORVEL_EMULATOR_CONFIG describes (see
// Config.h). Every frame each way, and every plug event, goes to the file that
// KORVEL_EMULATOR_RECORD names, one JSON object a line:
//   {"tick": ms since hid_init, "kind": "toDevice"|"toHost"|"plugIn"|"unplug",
//    "device": label, "path": path, "frame": "03 07 F6", "report": 64, "note": ""}
// A test changes values at a device itself, as its own panel would, by
// appending lines to the file KORVEL_EMULATOR_INPUT names (see
// emulator::applyInput); the file is read a few times a second.
// KORVEL_EMULATOR_THROW_AT_MS makes the first hid_enumerate at or after that
// time (ms since hid_init) throw std::runtime_error, as a failing library
// would: the program's handling of an exception it did not expect is tested
// with it.
#include <hidapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "Bus.h"
#include "Config.h"

extern "C" {
// hidapi 0.14's descriptor reader, which the program looks up at run time.
int hid_get_report_descriptor(hid_device* dev, unsigned char* buf, size_t buf_size);
}

// Completes the type that hidapi.h leaves opaque. The handle is the bus's number for the open
// device. The struct owns info and the error text, so pointers handed out by hid_get_device_info
// and hid_error die with it in hid_close.
struct hid_device_ {
  int handle = -1;
  bool nonBlocking = false;
  std::wstring error = L"Success";
  hid_device_info* info = nullptr;
};

namespace {

using Clock = std::chrono::steady_clock;
// How often the input file is looked at: the program reads every 2 ms.
constexpr auto kInputPollInterval = std::chrono::milliseconds(50);

// The state shared by the whole process. The mutex guards the rest, and the helpers below that
// take a StandIn expect the caller to hold it already; it is not recursive, so they must not lock
// it again. The bus is null until started() has run.
struct StandIn {
  std::mutex mutex;
  std::unique_ptr<emulator::Bus> bus;
  Clock::time_point start;
  std::wstring globalError = L"Success";
  FILE* record = nullptr;
  std::string inputPath;
  std::streamoff inputRead = 0;  // bytes of the input file taken so far
  Clock::time_point inputPolled;
};

StandIn& standIn() {
  static StandIn* s = new StandIn;  // never destroyed: calls may come during exit
  return *s;
}

// Latin-1 codes equal the first 256 Unicode code points, so each byte widens unchanged. Reading it
// as unsigned char matters: a signed E9 would widen to a negative number instead of U+00E9.
std::wstring widen(const std::string& latin1) {
  std::wstring out;
  for (unsigned char c : latin1) out.push_back(static_cast<wchar_t>(c));
  return out;
}

std::string utf8(const std::string& latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Codes from 80 to FF need two bytes: the top two bits go in the first, the low six in the
      // second. E9 becomes C3 A9. Without this the JSON library's dump() would throw on the
      // invalid UTF-8.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

wchar_t* wideCopy(const std::string& latin1) {
  const std::wstring w = widen(latin1);
  // One element more than the text, and calloc zeroes it, so the copy is terminated. The memory
  // must come from the C allocator because freeInfo() releases it with std::free.
  auto* out = static_cast<wchar_t*>(std::calloc(w.size() + 1, sizeof(wchar_t)));
  if (out) std::wmemcpy(out, w.c_str(), w.size());
  return out;
}

const char* kindName(emulator::RecordEntry::Kind kind) {
  switch (kind) {
    case emulator::RecordEntry::Kind::ToDevice: return "toDevice";
    case emulator::RecordEntry::Kind::ToHost: return "toHost";
    case emulator::RecordEntry::Kind::PlugIn: return "plugIn";
    case emulator::RecordEntry::Kind::Unplug: return "unplug";
  }
  return "";
}

void writeRecord(FILE* file, const emulator::RecordEntry& e) {
  nlohmann::ordered_json line;
  line["tick"] = e.tick;
  line["kind"] = kindName(e.kind);
  line["device"] = utf8(e.device);
  line["path"] = e.path;
  line["frame"] = emulator::hex(e.frame);
  line["report"] = e.reportLength;
  line["note"] = utf8(e.note);
  std::fputs(line.dump().c_str(), file);
  std::fputc('\n', file);
  // Flushed line by line, so that a test can read the record while the program runs, and a program
  // that aborts does not lose the last entries in a buffer.
  std::fflush(file);
}

// Starts the bus on first use; the clock counts from here.
StandIn& started() {
  // The caller holds the mutex. Since the test is on s.bus, the environment is read once per
  // process: a configuration that failed to load is reported once and not tried again.
  StandIn& s = standIn();
  if (s.bus) return s;
  s.start = Clock::now();
  s.bus = std::make_unique<emulator::Bus>();
  s.bus->setKeepRecord(false);
  if (const char* recordPath = std::getenv("KORVEL_EMULATOR_RECORD"); recordPath && *recordPath) {
    s.record = std::fopen(recordPath, "w");
    if (!s.record) std::fprintf(stderr, "korvel emulator: cannot write the record %s\n", recordPath);
  }
  // The listener is set before the configuration is loaded, so that entries made while devices are
  // being added reach the file too. It captures the file pointer by value and does not depend on
  // the reference s.
  if (s.record) s.bus->setRecordListener([file = s.record](const emulator::RecordEntry& e) { writeRecord(file, e); });
  if (const char* inputPath = std::getenv("KORVEL_EMULATOR_INPUT"); inputPath && *inputPath) s.inputPath = inputPath;
  const char* configPath = std::getenv("KORVEL_EMULATOR_CONFIG");
  if (!configPath || !*configPath) {
    std::fprintf(stderr, "korvel emulator: KORVEL_EMULATOR_CONFIG is not set; no devices\n");
    return s;
  }
  // A bad configuration is reported on stderr instead of leaving through hid_init or whichever
  // call came first. The program carries on with the bus as it stands.
  try {
    emulator::configureFromFile(*s.bus, configPath);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "korvel emulator: %s\n", e.what());
  }
  return s;
}

// Applies the whole lines added to the input file since the last look; a
// line still being written waits for its end.
void readInput(StandIn& s) {
  // Binary mode keeps the count in inputRead equal to the position in the file. A file that does
  // not exist yet is no error: the next look tries again.
  std::ifstream in(s.inputPath, std::ios::binary);
  if (!in) return;
  in.seekg(s.inputRead);
  std::string line;
  // getline sets eof when it meets the end before a newline, which marks an unfinished line. With
  // "ab\ncd" in the file, the first line moves inputRead from 0 to 3; "cd" ends the loop and is
  // read again from 3 next time.
  while (std::getline(in, line) && !in.eof()) {
    // Counted before the line is applied, so a line that throws is reported once and not repeated
    // at every look. The 1 is the newline that getline removed.
    s.inputRead += static_cast<std::streamoff>(line.size()) + 1;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      emulator::applyInput(*s.bus, line);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "korvel emulator: input: %s\n", e.what());
    }
  }
}

// The way to the bus for calls that depend on time: it takes in new input lines, then tells the
// bus how many milliseconds have passed since started(). The caller holds the mutex and has called
// started(), since s.bus is used without a check. Input is applied before the clock is moved on,
// so its lines meet the bus at the tick of the previous call.
emulator::Bus& ticked(StandIn& s) {
  if (!s.inputPath.empty() && Clock::now() - s.inputPolled >= kInputPollInterval) {
    s.inputPolled = Clock::now();
    readInput(s);
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.start).count();
  s.bus->setHostTick(ms);
  return *s.bus;
}

// Makes one list entry with its own copies of the strings. calloc leaves next null, so the entry
// is a complete list of one until hid_enumerate links another behind it. freeInfo() releases it.
hid_device_info* makeInfo(const emulator::EnumeratedDevice& d) {
  auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
  if (!info) return nullptr;
  info->path = strdup(d.path.c_str());
  info->vendor_id = static_cast<unsigned short>(d.vendorId);
  info->product_id = static_cast<unsigned short>(d.productId);
  info->serial_number = wideCopy(d.serialNumber);
  info->release_number = 0x0100;
  info->manufacturer_string = wideCopy("Korvel");
  info->product_string = wideCopy(d.productString);
  info->usage_page = 0xFF00;
  info->usage = 0x0001;
  info->interface_number = 0;
  info->bus_type = HID_API_BUS_USB;
  return info;
}

void freeInfo(hid_device_info* info) {
  while (info) {
    // Taken before the entry is freed, as the link lies inside it. A null list skips the loop, so
    // a handle whose info was never asked for needs no special case.
    hid_device_info* next = info->next;
    std::free(info->path);
    std::free(info->serial_number);
    std::free(info->manufacturer_string);
    std::free(info->product_string);
    std::free(info);
    info = next;
  }
}

// The device behind an open handle, as enumeration would show it now.
bool describe(emulator::Bus& bus, const hid_device* dev, emulator::EnumeratedDevice& out) {
  // Looked up afresh at each call, so a device that is gone is noticed and a changed identity
  // shows without reopening.
  const emulator::Device* device = bus.deviceOf(dev->handle);
  if (!device) return false;
  // Filled by position: the order must match the fields of EnumeratedDevice.
  out = {device->path(), device->config().vendorId, device->usbIdentity().productId,
         device->usbIdentity().productString, device->usbSerialNumber()};
  return true;
}

// maxlen counts wide characters including the terminator, so longer text is cut: "S123" with
// maxlen 3 gives "S1". Without room for even the terminator it fails with -1.
int copyString(const std::string& latin1, wchar_t* string, size_t maxlen) {
  if (!string || maxlen == 0) return -1;
  const std::wstring w = widen(latin1);
  const size_t n = std::min(w.size(), maxlen - 1);
  std::wmemcpy(string, w.c_str(), n);
  string[n] = L'\0';
  return 0;
}

// Sets the handle's error text and gives the -1 that hidapi uses for failure. The string functions
// use it for a vanished device as well. A null dev gets only the -1.
int unsupported(hid_device* dev, const wchar_t* what) {
  if (dev) dev->error = what;
  return -1;
}

// Needs the mutex held and the bus started. A failure is put in globalError because there is no
// handle to carry it; hid_error(nullptr) returns it. The new hid_device_ belongs to the caller
// until hid_close.
hid_device* openHandle(StandIn& s, const std::string& path) {
  const int handle = ticked(s).open(path);
  if (handle < 0) {
    s.globalError = L"hid_open_path: no such device";
    return nullptr;
  }
  s.globalError = L"Success";
  auto* dev = new hid_device_;
  dev->handle = handle;
  return dev;
}

}  // namespace

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) {
  std::lock_guard lock(standIn().mutex);
  // Programs may skip hid_init: the calls that need the bus start it themselves, and the clock
  // then counts from the first of them.
  started();
  return 0;
}

// Keeps the bus, the record and the clock, so a hid_init after it changes nothing and the ticks
// run on.
int HID_API_EXPORT HID_API_CALL hid_exit(void) { return 0; }

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
  StandIn& s = standIn();
  std::unique_lock lock(s.mutex);
  started();
  if (const char* throwAt = std::getenv("KORVEL_EMULATOR_THROW_AT_MS"); throwAt && *throwAt) {
    static bool thrown = false;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.start).count();
    // With 500 set, a call at 480 ms passes, the first one at 500 ms or later throws, and those
    // after it work again. The flag is static and read under the mutex, so two threads cannot both
    // throw.
    if (!thrown && since >= std::atoll(throwAt)) {
      thrown = true;
      // Released by hand because an exception that nobody catches may reach std::terminate without
      // unwinding the stack. A call into this library from a terminate handler would then wait for
      // the mutex forever.
      lock.unlock();
      throw std::runtime_error("emulated hidapi failure");
    }
  }
  hid_device_info* first = nullptr;
  // Points at the link to fill next, which keeps the bus's order without a special case for the
  // first entry. If makeInfo() fails, the link stays null and the following device takes its
  // place.
  hid_device_info** tail = &first;
  for (const emulator::EnumeratedDevice& d : ticked(started()).enumerate()) {
    // An id of 0 matches any device, as hidapi defines it. hid_open below compares 0 like any
    // other number.
    if (vendor_id && d.vendorId != vendor_id) continue;
    if (product_id && d.productId != product_id) continue;
    *tail = makeInfo(d);
    if (*tail) tail = &(*tail)->next;
  }
  s.globalError = first ? L"Success" : L"No HID devices found in the system.";
  return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) { freeInfo(devs); }

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number) {
  StandIn& s = standIn();
  std::lock_guard lock(s.mutex);
  for (const emulator::EnumeratedDevice& d : ticked(started()).enumerate()) {
    if (d.vendorId != vendor_id || d.productId != product_id) continue;
    // A null serial number accepts the first device with the right ids.
    if (serial_number && widen(d.serialNumber) != serial_number) continue;
    return openHandle(s, d.path);
  }
  s.globalError = L"hid_open: no such device";
  return nullptr;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
  StandIn& s = standIn();
  std::lock_guard lock(s.mutex);
  // openHandle() goes through ticked(), which needs the bus to exist.
  started();
  if (!path) {
    s.globalError = L"hid_open_path: no path";
    return nullptr;
  }
  return openHandle(s, path);
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
  if (!dev || !data) return -1;
  StandIn& s = standIn();
  std::lock_guard lock(s.mutex);
  emulator::Bus& bus = ticked(started());
  const int n = bus.write(dev->handle, data, length);
  // Copied under the same lock as the write, so no other thread's call on this handle can come
  // between the result and its text.
  dev->error = widen(bus.error(dev->handle));
  return n;
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length,
                                                 int milliseconds) {
  if (!dev || !data) return -1;
  StandIn& s = standIn();
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  for (;;) {
    {
      // Locked anew for each try and released before the sleep, so that other threads can write or
      // close while this one waits. Each try also moves the clock on, which lets an answer that
      // falls due later arrive.
      std::lock_guard lock(s.mutex);
      emulator::Bus& bus = ticked(started());
      const int n = bus.read(dev->handle, data, length);
      dev->error = widen(bus.error(dev->handle));
      // A positive count and a negative failure both end the wait; 0 means nothing has arrived
      // yet.
      if (n != 0) return n;
    }
    // A timeout of 0 tries once, 20 tries until 20 ms have passed, and a negative one goes on
    // until there is data or an error. The test comes after the read, so there is at least one
    // try.
    if (milliseconds == 0 || (milliseconds > 0 && Clock::now() >= deadline)) return 0;
    // Only a caller that asked to block waits here, as it would on the real device.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) {
  if (!dev) return -1;
  // The non-blocking flag counts only here; hid_read_timeout goes by its argument alone.
  return hid_read_timeout(dev, data, length, dev->nonBlocking ? 0 : -1);
}

int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock) {
  if (!dev) return -1;
  std::lock_guard lock(standIn().mutex);
  dev->nonBlocking = nonblock != 0;
  dev->error = L"Success";
  return 0;
}

int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device* dev, const unsigned char*, size_t) {
  std::lock_guard lock(standIn().mutex);
  return unsupported(dev, L"hid_send_feature_report: the emulated device has no feature reports");
}

int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device* dev, unsigned char*, size_t) {
  std::lock_guard lock(standIn().mutex);
  return unsupported(dev, L"hid_get_feature_report: the emulated device has no feature reports");
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device* dev, unsigned char*, size_t) {
  std::lock_guard lock(standIn().mutex);
  return unsupported(dev, L"hid_get_input_report: the emulated device answers by interrupt reports only");
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
  if (!dev) return;
  StandIn& s = standIn();
  std::lock_guard lock(s.mutex);
  if (s.bus) s.bus->close(dev->handle);
  freeInfo(dev->info);
  delete dev;
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  if (!dev) return -1;
  std::lock_guard lock(standIn().mutex);
  // The same text as in makeInfo(). The bus is not asked, so this still answers after the device
  // has been unplugged.
  return copyString("Korvel", string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  if (!dev) return -1;
  StandIn& s = standIn();
  std::lock_guard lock(s.mutex);
  emulator::EnumeratedDevice d;
  if (!describe(ticked(started()), dev, d)) return unsupported(dev, L"No such device");
  return copyString(d.productString, string, maxlen);
}

int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
  if (!dev) return -1;
  StandIn& s = standIn();
  std::lock_guard lock(s.mutex);
  emulator::EnumeratedDevice d;
  if (!describe(ticked(started()), dev, d)) return unsupported(dev, L"No such device");
  return copyString(d.serialNumber, string, maxlen);
}

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev) {
  if (!dev) return nullptr;
  StandIn& s = standIn();
  std::lock_guard lock(s.mutex);
  emulator::EnumeratedDevice d;
  if (!describe(ticked(started()), dev, d)) {
    unsupported(dev, L"No such device");
    return nullptr;
  }
  // The result of the previous call becomes invalid here. When the device is gone, the function
  // has returned above and the older entry stays until hid_close.
  freeInfo(dev->info);
  dev->info = makeInfo(d);
  return dev->info;
}

int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device* dev, int, wchar_t*, size_t) {
  std::lock_guard lock(standIn().mutex);
  return unsupported(dev, L"hid_get_indexed_string: not supported");
}

HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev) {
  std::lock_guard lock(standIn().mutex);
  // The pointer leads into the stored string and holds until a later call changes that text.
  return dev ? dev->error.c_str() : standIn().globalError.c_str();
}

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void) {
  // Static, so that the returned pointer stays valid. The numbers are those of the hidapi.h this
  // library is built with.
  static const hid_api_version version{HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
  return &version;
}

HID_API_EXPORT const char* HID_API_CALL hid_version_str(void) { return HID_API_VERSION_STR; }

int hid_get_report_descriptor(hid_device* dev, unsigned char* buf, size_t buf_size) {
  if (!dev || !buf) return -1;
  std::lock_guard lock(standIn().mutex);
  const emulator::Bytes descriptor = ticked(started()).reportDescriptor(dev->handle);
  // An empty descriptor is taken to mean that the handle has no device any more.
  if (descriptor.empty()) return unsupported(dev, L"No such device");
  // A short buffer gets the beginning of the descriptor, and the result is the number of bytes
  // copied, not the full length.
  const size_t n = std::min(buf_size, descriptor.size());
  std::memcpy(buf, descriptor.data(), n);
  dev->error = L"Success";
  return static_cast<int>(n);
}

}  // extern "C"
