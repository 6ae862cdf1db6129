#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Description.h"
#include "Protocol.h"

// One emulated Korvel device: the device end of the protocol over a HID
// report pipe, with faults on demand. A Device lives on a Bus, which gives it
// its clock, its path while plugged in, and the frame record.
namespace emulator {

class Bus;

// Times are in the bus's clock unit: the host's tick in process, milliseconds
// since hid_init in the stand-in library.
using Time = int64_t;

constexpr int kAnyCommand = -1;

// The USB identity a device shows in one of its modes.
struct UsbIdentity {
  std::string productString;
  int productId = 0;
};

enum class Mode { Normal, Kernel, Bootloader };

struct VantorInfo {
  std::string serialNumber = "VS-0001";
  std::string swVersion = "1.02";
  std::string hwVersion = "B";
};

// Screen-selection state of a device with a picture input.
struct TaviState {
  int cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
  int aspect = 0;  // 0 4:3, 1 Manual, 2 16:9
  int screenWidth = 1920, screenHeight = 1080;
  int protocol = 1, target = 1;  // what the device's status blocks carry
  struct Region {
    int left = 0, right = 0, top = 0, bottom = 0, aspect = 0;
  };
  std::map<int, Region> registers;  // stored registers 1 to 8
};

// How a device takes a firmware update beyond the plain protocol: a chosen
// failure code for a chosen S-record, and the co-processor software it runs
// after a stop in its bootloader.
struct FirmwareBehaviour {
  int failRecord = 0;      // 1-based, counted since the last erase; 0 none
  int failCode = 0;        // the acknowledgement code that record gets
  std::string vantorSwVersionAfterBootloader;
  int unplugAfterRecord = 0;  // leaves the bus after taking that many S-records; 0 never
  Time replugGap = 1000;      // and comes back this much later, in the same mode
};

struct DeviceConfig {
  Description description;
  std::string label;  // names the device in the record; the description's name when empty
  UsbIdentity usb{"Korvel 3.0", 2064};
  UsbIdentity kernelUsb{"Korvel", 2304};
  UsbIdentity bootloaderUsb{"Kinetis Bootloader", 0x0073};
  int vendorId = 0x2F1A;
  int inputReportLength = 64;
  // 0: the device refuses the system-information request (protocol 1).
  int protocolVersion = 3;
  std::string kernelFast;             // fourth text of the version reply ("fs" or empty)
  std::string kernelVersion = "1.0.4";
  std::optional<VantorInfo> vantor;   // answers the co-processor requests
  std::optional<TaviState> tavi;      // answers the screen-selection control blocks
  bool valueDisplayByte = true;       // value replies carry the display byte (7-byte form)
  std::map<std::string, std::string> consoleReplies;  // console command -> reply text; else an echo
  std::string swVersionAfterUpdate;   // taken on after a complete download and reset
  Time reenumerateGap = 500;          // unplugged time on the way into kernel or bootloader
  Time resetGap = 2500;               // unplugged time after a reset
  Time bootloaderTime = 3000;         // how long the bootloader stays before the device restarts
  FirmwareBehaviour firmware;
};

enum class FaultKind {
  Refuse,       // answer [4][command] instead, nothing done
  Delay,        // answer `delay` later (later answers queue behind it)
  Ignore,       // no answer, nothing done
  BadChecksum,  // answer with a wrong checksum
  BogusLength,  // answer with `lengthByte` as the length byte
  Replace,      // answer `body` instead (framed), nothing done
};

struct Fault {
  FaultKind kind = FaultKind::Refuse;
  int command = kAnyCommand;     // the request's command byte
  int subCommand = kAnyCommand;  // for command 128: its sub-command
  Time delay = 0;
  int lengthByte = 0;
  Bytes body;
  int times = -1;  // requests it applies to; -1 every one
};

class Device {
 public:
  Device(Bus& bus, DeviceConfig config);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // ---- Faults
  void addFault(Fault fault) { faults.push_back(std::move(fault)); }
  void refuse(int command, int times = -1) { addFault({FaultKind::Refuse, command, kAnyCommand, 0, 0, {}, times}); }
  void delay(int command, Time by, int times = -1) { addFault({FaultKind::Delay, command, kAnyCommand, by, 0, {}, times}); }
  void ignore(int command, int times = -1) { addFault({FaultKind::Ignore, command, kAnyCommand, 0, 0, {}, times}); }
  void badChecksum(int command, int times = 1) { addFault({FaultKind::BadChecksum, command, kAnyCommand, 0, 0, {}, times}); }
  void bogusLength(int command, int lengthByte, int times = 1) {
    addFault({FaultKind::BogusLength, command, kAnyCommand, 0, lengthByte, {}, times});
  }
  // Every nth request (counted from the next one) goes unanswered; 0 stops it.
  void dropEveryNth(int n);
  void clearFaults();

  // ---- Plugging (times on the bus clock; a time at or before now acts at once)
  void unplug(Time at);
  void plugIn(Time at);
  void plugIn(Time at, Mode mode);
  // Leaves the bus and comes back `gap` later in another mode: another product
  // string and id, the same serial number.
  void reenumerate(Mode mode, Time at, Time gap);
  // Leaves the bus as the host writes the nth request from now on with this
  // command (and, for command 128, sub-command; kAnyCommand for any): that
  // write fails as one to a device that has gone, the request never reaches
  // the device, and the device comes back `gap` later in the mode it was in,
  // or in `returnMode` when one is given (Mode::Normal: it starts its own
  // firmware, as after a power loss).
  void dropOffOnRequest(int command, int subCommand, int nth, Time gap,
                        std::optional<Mode> returnMode = std::nullopt);

  // ---- Unsolicited messages (body = command first), framed and handed to the
  // host after `delay`, behind whatever is queued then.
  void send(const Bytes& body, Time delay = 0);
  // A raw input report, as it is handed to the host, not framed.
  void sendRaw(const Bytes& report, Time delay = 0);

  // ---- A change made at the device itself (its own panel): the value is
  // kept in the control's range and reported when the host next asks for it.
  // False for a text control or a number the device does not define.
  bool setValue(int number, int value);

  // ---- What the device holds
  const DeviceConfig& config() const { return cfg; }
  const std::string& label() const { return cfg.label; }
  const Description& description() const { return cfg.description; }
  const Control* control(int number) const;
  int value(int number) const;
  std::string text(int number) const;
  const std::string& name() const { return cfg.description.name; }
  Mode mode() const { return currentMode; }
  const UsbIdentity& usbIdentity() const;
  std::string usbSerialNumber() const { return cfg.description.serialNumber; }
  const std::optional<TaviState>& tavi() const { return cfg.tavi; }
  bool pluggedIn() const { return plugged; }
  const std::string& path() const { return currentPath; }
  int generation() const { return plugGeneration; }
  // The S-records received since the last erase, and whether a download completed.
  const std::vector<std::string>& sRecords() const { return records; }
  bool downloadComplete() const { return complete; }
  int eraseCount() const { return erases; }
  std::vector<std::string> consoleLines() const { return console; }
  // The HID report descriptor that declares the input report length.
  Bytes reportDescriptor() const;

  // ---- Used by the bus
  void advance(Time now);
  void hostWrite(const uint8_t* data, size_t length);
  // Before a write reaches the device: true when the device left the bus on it.
  bool leavesOnWrite(const uint8_t* data, size_t length);
  // The next input report when one is due, else nothing.
  std::optional<Bytes> hostRead();
  bool hasPendingReport(Time now) const;

 private:
  struct Pending {
    Bytes report;
    Time readyAt = 0;
  };
  struct DropOff {
    int command = kAnyCommand;
    int subCommand = kAnyCommand;
    int remaining = 1;
    Time gap = 1;
    std::optional<Mode> returnMode;
  };
  struct Event {
    enum class Kind { PlugIn, Unplug, Message };
    Time at = 0;
    Kind kind = Kind::Unplug;
    Mode mode = Mode::Normal;
    Bytes report;  // Message: the input report
  };
  void queueReport(Bytes report, Time delay);

  void handleFrame(const Bytes& frameBytes);
  bool dropThisRequest();
  Fault* matchFault(int command, int subCommand);
  void reply(const Bytes& body, const Fault* fault = nullptr);
  void refusal(int command, const Fault* fault = nullptr);
  void answer(int command, const Bytes& frameBytes, const Fault* fault);
  void answerNormal(int command, const Bytes& frameBytes, const Fault* fault);
  void answerKernel(int command, const Bytes& frameBytes, const Fault* fault);
  void answerVantor(const Bytes& frameBytes, const Fault* fault);
  void answerControlBlock(const Bytes& frameBytes, const Fault* fault);
  Bytes valueReply(const Control& c) const;
  Bytes stringReply(const Control& c) const;
  Bytes taviStatusBlock() const;
  int sRecordCode(const std::string& record) const;
  // The acknowledgement code of the next S-record, with the chosen failure (DeviceFirmware.cpp).
  int firmwareRecordCode(const std::string& record) const;
  // A mode change as the device comes back on the bus (DeviceFirmware.cpp).
  void firmwareModeChange(Mode from, Mode to);
  // After an S-record was taken (DeviceFirmware.cpp).
  void firmwareRecordTaken();
  void leaveFor(Mode mode, Time gap);
  void doPlugIn(Mode mode);
  void doUnplug();
  void schedule(Event event);
  Time now() const;

  Bus& bus;
  DeviceConfig cfg;
  std::vector<Fault> faults;
  std::optional<DropOff> dropOff;
  int dropEvery = 0;
  int requestsSinceDropStart = 0;

  std::deque<Pending> outgoing;
  std::vector<Event> events;
  // A mode change waits for its acknowledgement to reach the host.
  std::optional<std::pair<Mode, Time>> leaving;
  Time leavingDeadline = 0;

  Mode currentMode = Mode::Normal;
  bool plugged = false;
  std::string currentPath;
  int plugGeneration = 0;

  std::vector<std::string> records;
  bool complete = false;
  int erases = 0;
  std::vector<std::string> console;
};

}  // namespace emulator
