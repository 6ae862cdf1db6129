/*
 * Plays one USB device: it checks the frames the host writes, applies the configured faults,
 * answers according to its mode and queues reports until the host reads them. hostWrite() leads
 * through handleFrame() and answer() to a handler that ends in reply(); hostRead() takes from the
 * front of the same queue. advance() runs the scheduled plug, unplug and message events as the bus
 * clock moves. A mode change is acknowledged first and carried out later: leaveFor() notes it, and
 * advance() turns it into an unplug followed by a plug-in under a new path.
 */
#include "Device.h"

#include <algorithm>
#include <cctype>

#include "Bus.h"

namespace emulator {
namespace {

// The command is byte 1 of a frame. Most replies have the code after their request's, but setting
// a value or a string is answered with the ordinary value reply (25) or string reply (28).
enum Command : int {
  kIdle = 1,
  kIAmHere = 2,
  kNack = 3,
  kUnsupported = 4,
  kHeaderRequest = 5,
  kHeaderReply = 6,
  kVersionRequest = 7,
  kVersionReply = 8,
  kRename = 9,
  kRenameAck = 10,
  kMenuCountRequest = 16,
  kMenuCountReply = 17,
  kMenuHeaderRequest = 18,
  kMenuHeaderReply = 19,
  kControlDefRequest = 20,
  kControlDefReply = 21,
  kValueListRequest = 22,
  kValueListReply = 23,
  kValueRequest = 24,
  kValueReply = 25,
  kSetValue = 26,
  kStringRequest = 27,
  kStringReply = 28,
  kSetString = 29,
  kControlBlockToDevice = 64,
  kControlBlockFromDevice = 65,
  kSRecord = 84,
  kSRecordAck = 85,
  kGoKernel = 86,
  kGoKernelAck = 87,
  kReset = 88,
  kResetAck = 89,
  kKernelHeader = 91,
  kErase = 92,
  kEraseAck = 93,
  kSystemInfoRequest = 96,
  kProtocolVersionReply = 97,
  kConsole = 98,
  kVantor = 128,
};

// Second-level commands, carried in the byte after kVantor.
enum VantorSub : int {
  kVantorGoKernel = 16,
  kVantorGoKernelAck = 17,
  kVantorHeaderRequest = 64,
  kVantorHeaderReply = 65,
  kVantorGoBoot = 240,
  kVantorGoBootAck = 241,
  kVantorReset = 242,
  kVantorResetAck = 243,
};

enum ControlBlockKind : int { kSelection = 0, kStatusRequest = 1, kStatus = 2, kFullScreen = 3, kStoreRegister = 4, kRecallRegister = 5 };

constexpr size_t kMinFrameLength = 3;  // length, command, checksum
// A body starts with its command byte; the two bytes taken off are the length and the checksum
// around it.
constexpr size_t kMaxBodyLength = kMaxFrameLength - 2;
constexpr size_t kVantorFieldSize = 16;
constexpr size_t kMaxNameLength = 38;
constexpr size_t kMaxSetStringLength = 37;
// 4 header bytes, 8 for the crop edges, 1 for the aspect, 4 for the screen size, 2 for the
// register mask and 1 checksum make 20. A field added to taviStatusBlock() has to be counted here.
constexpr size_t kStatusBlockLength = 20;
constexpr int kRegisterCount = 8;
// Set-value mode of the channel-assignment toggles: the value names the flags to flip.
constexpr int kToggleFlagsMode = 6;
// How long a device that acknowledged a mode change waits for the host to read
// the acknowledgement before it leaves the bus anyway.
constexpr Time kAckReadAllowance = 100;

// The frame 04 80 02 7A gives the single byte 02; a frame that is only a command gives an empty
// payload.
Bytes payloadOf(const Bytes& frameBytes) {
  // Between the command byte and the checksum.
  if (frameBytes.size() < kMinFrameLength) return {};
  return Bytes(frameBytes.begin() + 2, frameBytes.end() - 1);
}

void appendBytes(Bytes& out, const std::string& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

Device::Device(Bus& bus, DeviceConfig config) : bus(bus), cfg(std::move(config)) {
  if (cfg.label.empty()) cfg.label = cfg.description.name;
}

Time Device::now() const { return bus.now(); }

// ---- Faults

void Device::dropEveryNth(int n) {
  // Zero or less switches dropping off. The count restarts, so the first n - 1 requests from here
  // on are handled.
  dropEvery = std::max(n, 0);
  requestsSinceDropStart = 0;
}

void Device::clearFaults() {
  faults.clear();
  dropEveryNth(0);
}

bool Device::dropThisRequest() {
  if (dropEvery <= 0) return false;
  // With dropEvery at 3, requests 3, 6, 9 and so on are dropped.
  return ++requestsSinceDropStart % dropEvery == 0;
}

// The first fault in list order that matches wins and has one use taken off. A times of 0 means
// used up, a negative one means unlimited. The pointer refers into the list, so it must not be
// kept across a change to the faults.
Fault* Device::matchFault(int command, int subCommand) {
  for (Fault& f : faults) {
    if (f.times == 0) continue;
    if (f.command != kAnyCommand && f.command != command) continue;
    if (f.subCommand != kAnyCommand && f.subCommand != subCommand) continue;
    if (f.times > 0) --f.times;
    return &f;
  }
  return nullptr;
}

// ---- Plugging

void Device::schedule(Event event) {
  events.push_back(std::move(event));
  // The sort has to be stable: events for the same moment run in the order they were scheduled.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
}

// A time that has already come acts at once; a later one becomes an event for advance().
void Device::unplug(Time at) {
  if (at <= now()) {
    doUnplug();
    return;
  }
  schedule({at, Event::Kind::Unplug, Mode::Normal, {}});
}

// The mode is fixed now, at the call, and not when the scheduled plug-in happens.
void Device::plugIn(Time at) { plugIn(at, currentMode); }

void Device::plugIn(Time at, Mode mode) {
  if (at <= now()) {
    doPlugIn(mode);
    return;
  }
  schedule({at, Event::Kind::PlugIn, mode, {}});
}

void Device::reenumerate(Mode mode, Time at, Time gap) {
  unplug(at);
  // The gap is at least 1, so the plug-in falls strictly after the unplug. With at 0, now 50 and
  // gap 0 the device leaves at once and returns at 51.
  plugIn(std::max(at, now()) + std::max<Time>(gap, 1), mode);
}

// Starts a new stay on the bus with an empty queue. A device that is still plugged in is unplugged
// first, so the record shows a departure before each arrival. In bootloader mode the return to
// normal is scheduled right here, unless bootloaderTime is negative, in which case the device
// stays until something else moves it.
void Device::doPlugIn(Mode mode) {
  if (plugged) doUnplug();
  // Runs before currentMode is overwritten, as it needs both the old and the new mode.
  firmwareModeChange(currentMode, mode);
  currentMode = mode;
  // Named while still unplugged: its old path counts as free.
  currentPath = bus.newPath();
  plugged = true;
  ++plugGeneration;
  outgoing.clear();
  bus.note({now(), RecordEntry::Kind::PlugIn, cfg.label, currentPath, {}, 0, usbIdentity().productString, this});
  // The bootloader is only a stop on the way back to the device's firmware.
  if (mode == Mode::Bootloader && cfg.bootloaderTime >= 0)
    reenumerate(Mode::Normal, now() + cfg.bootloaderTime, cfg.reenumerateGap);
}

// Unread reports and a pending mode change are lost, but scheduled events stay, so a planned
// plug-in still brings the device back. currentMode is kept for plugIn() without a mode.
void Device::doUnplug() {
  if (!plugged) return;
  plugged = false;
  outgoing.clear();
  leaving.reset();
  bus.note({now(), RecordEntry::Kind::Unplug, cfg.label, currentPath, {}, 0, usbIdentity().productString, this});
}

void Device::leaveFor(Mode mode, Time gap) {
  // A completely received firmware file takes effect when the device heads back to normal mode.
  // complete stays set until the next erase.
  if (mode == Mode::Normal && complete && !cfg.swVersionAfterUpdate.empty())
    cfg.description.swVersion = cfg.swVersionAfterUpdate;
  // Only noted here. Unplugging at once would clear the queue and with it the acknowledgement that
  // the host has yet to read.
  leaving = std::make_pair(mode, gap);
  leavingDeadline = now() + kAckReadAllowance;
}

void Device::advance(Time t) {
  // Looks at the front afresh each time round, because handling an event can schedule others: a
  // plug-in in bootloader mode adds an unplug and a plug-in.
  while (!events.empty() && events.front().at <= t) {
    // Taken out of the list before it is handled, since schedule() may move or reorder the
    // elements meanwhile.
    Event event = std::move(events.front());
    events.erase(events.begin());
    switch (event.kind) {
      case Event::Kind::PlugIn: doPlugIn(event.mode); break;
      case Event::Kind::Unplug: doUnplug(); break;
      case Event::Kind::Message:
        // A message that comes due while the device is unplugged is dropped, not kept for later.
        if (plugged) outgoing.push_back({std::move(event.report), t});
        break;
    }
  }
  // Leaves as soon as the host has emptied the queue, or at the deadline if it has not. A delay
  // fault of 300 on the acknowledgement therefore cannot hold the device, as the deadline is 100
  // after the request.
  if (leaving && plugged && (outgoing.empty() || t >= leavingDeadline)) {
    // Copied out first, because doUnplug() resets leaving.
    const auto [mode, gap] = *leaving;
    doUnplug();
    plugIn(t + std::max<Time>(gap, 1), mode);
  }
}

const UsbIdentity& Device::usbIdentity() const {
  switch (currentMode) {
    case Mode::Kernel: return cfg.kernelUsb;
    case Mode::Bootloader: return cfg.bootloaderUsb;
    case Mode::Normal: break;
  }
  return cfg.usb;
}

// Arms a single drop-off, replacing an earlier one. Without a returnMode the device comes back in
// the mode it has when it leaves.
void Device::dropOffOnRequest(int command, int subCommand, int nth, Time gap, std::optional<Mode> returnMode) {
  dropOff = DropOff{command, subCommand, std::max(nth, 1), std::max<Time>(gap, 1), returnMode};
}

// Tells whether this write makes the device vanish, and if so unplugs it and plans its return. The
// frame is located as in hostWrite(), but the checksum is not looked at, so a matching frame
// counts even with a bad one.
bool Device::leavesOnWrite(const uint8_t* data, size_t length) {
  // Two bytes are the least that leave a length byte after a leading report id.
  if (!dropOff || length < 2) return false;
  const uint8_t* payload = data[0] == 0 ? data + 1 : data;
  const size_t payloadLength = data[0] == 0 ? length - 1 : length;
  const size_t frameLength = payload[0];
  if (frameLength < kMinFrameLength || frameLength > payloadLength) return false;
  const int command = payload[1];
  const int sub = command == kVantor && frameLength > kMinFrameLength ? payload[2] : kAnyCommand;
  if (dropOff->command != kAnyCommand && dropOff->command != command) return false;
  if (dropOff->subCommand != kAnyCommand && dropOff->subCommand != sub) return false;
  // Only matching requests are counted: with nth at 3 the first two pass and the third takes the
  // device off the bus.
  if (--dropOff->remaining > 0) return false;
  // The values are needed after the reset, which makes the drop-off happen once only.
  const Time gap = dropOff->gap;
  const Mode returnMode = dropOff->returnMode.value_or(currentMode);
  dropOff.reset();
  doUnplug();
  plugIn(now() + gap, returnMode);
  return true;
}

// ---- The pipe

void Device::send(const Bytes& body, Time delay) {
  // The body is cut so that the frame stays within kMaxFrameLength once the length and checksum
  // are added.
  Bytes f = frame(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(body.size(), kMaxBodyLength))));
  // Zeros fill the report up to the configured length. A longer frame is left as it is.
  if (f.size() < static_cast<size_t>(cfg.inputReportLength)) f.resize(static_cast<size_t>(cfg.inputReportLength), 0);
  queueReport(std::move(f), delay);
}

// Sends the bytes as given, with no length, checksum or padding, so a report can be malformed on
// purpose.
void Device::sendRaw(const Bytes& report, Time delay) { queueReport(report, delay); }

void Device::queueReport(Bytes report, Time delay) {
  // A message of the device's own must not hold back the answers queued before its time.
  if (delay <= 0) {
    outgoing.push_back({std::move(report), now()});
    return;
  }
  // The mode only fills the field; advance() does not use it for a message.
  schedule({now() + delay, Event::Kind::Message, currentMode, std::move(report)});
}

// Frames an answer, applies the fault if there is one and queues it. Unlike a delayed send(), a
// delayed answer takes its place in the queue at once, so the answers behind it wait as well.
void Device::reply(const Bytes& body, const Fault* fault) {
  Bytes f = frame(Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(std::min(body.size(), kMaxBodyLength))));
  Time readyAt = now();
  if (fault) {
    switch (fault->kind) {
      case FaultKind::Delay: readyAt += fault->delay; break;
      // Relies on the checksum still being the last byte, so the padding below has to come after
      // the faults.
      case FaultKind::BadChecksum: f.back() = static_cast<uint8_t>(f.back() + 1); break;
      case FaultKind::BogusLength: f[0] = static_cast<uint8_t>(fault->lengthByte); break;
      default: break;
    }
  }
  if (f.size() < static_cast<size_t>(cfg.inputReportLength)) f.resize(static_cast<size_t>(cfg.inputReportLength), 0);
  outgoing.push_back({std::move(f), readyAt});
}

void Device::refusal(int command, const Fault* fault) {
  reply({kUnsupported, static_cast<uint8_t>(command)}, fault);
}

// Only the front counts: a report behind it may be due already and still has to wait.
bool Device::hasPendingReport(Time t) const { return !outgoing.empty() && outgoing.front().readyAt <= t; }

std::optional<Bytes> Device::hostRead() {
  // Answers leave in order: a late answer holds back the ones behind it.
  if (!hasPendingReport(now())) return std::nullopt;
  Bytes report = std::move(outgoing.front().report);
  outgoing.pop_front();
  const size_t length = report.empty() ? 0 : report[0];
  // The record gets the frame without its padding. When the length byte makes no sense, as after a
  // BogusLength fault, it gets the whole report. The host receives the full report in both cases.
  Bytes frameBytes = length >= kMinFrameLength && length <= report.size()
                         ? Bytes(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(length))
                         : report;
  bus.note({now(), RecordEntry::Kind::ToHost, cfg.label, currentPath, std::move(frameBytes), report.size(), {}, this});
  return report;
}

// Entry point for what the host writes. Each non-empty write is recorded, including those the
// device does not act on. A frame with an impossible length gets no answer, one with a bad
// checksum gets kNack, and only a sound one goes on to handleFrame().
void Device::hostWrite(const uint8_t* data, size_t length) {
  if (length == 0) return;
  // Report id 0 means the device uses no report ids: that byte never reaches it.
  const uint8_t* payload = data[0] == 0 ? data + 1 : data;
  const size_t payloadLength = data[0] == 0 ? length - 1 : length;
  const size_t frameLength = payloadLength ? payload[0] : 0;

  RecordEntry entry{now(), RecordEntry::Kind::ToDevice, cfg.label, currentPath, {}, length, {}, this};
  // The last condition also protects the reads below, which trust frameLength to lie within the
  // data.
  if (frameLength < kMinFrameLength || frameLength > kMaxFrameLength || frameLength > payloadLength) {
    entry.frame.assign(payload, payload + payloadLength);
    entry.note = "bogus length";
    bus.note(std::move(entry));
    return;
  }
  entry.frame.assign(payload, payload + frameLength);
  const bool goodChecksum = checksum(payload, frameLength - 1) == payload[frameLength - 1];
  if (!goodChecksum) entry.note = "bad checksum";
  // Copied because the entry, frame included, is moved into the record on the next line.
  const Bytes frameBytes = entry.frame;
  bus.note(std::move(entry));
  // Ends here before handleFrame(), so a damaged frame neither counts towards dropEveryNth() nor
  // uses up a fault.
  if (!goodChecksum) {
    reply({kNack});
    return;
  }
  handleFrame(frameBytes);
}

void Device::handleFrame(const Bytes& frameBytes) {
  const int command = frameBytes[1];
  const int sub = command == kVantor && frameBytes.size() > kMinFrameLength ? frameBytes[2] : kAnyCommand;
  // Comes before the fault lookup, so a dropped request does not take a use off a fault.
  if (dropThisRequest()) return;
  const Fault* fault = matchFault(command, sub);
  // Refuse, Ignore and Replace end the request here without its usual effect: a refused reset does
  // not reset. The other kinds let the command run and only alter its answer, in reply().
  if (fault) {
    switch (fault->kind) {
      case FaultKind::Refuse: refusal(command); return;
      case FaultKind::Ignore: return;
      case FaultKind::Replace: reply(fault->body); return;
      default: break;
    }
  }
  answer(command, frameBytes, fault);
}

void Device::answer(int command, const Bytes& frameBytes, const Fault* fault) {
  switch (currentMode) {
    case Mode::Normal: answerNormal(command, frameBytes, fault); break;
    case Mode::Kernel: answerKernel(command, frameBytes, fault); break;
    case Mode::Bootloader: break;  // programmed by its own tool, never through the link
  }
}

// ---- Answers

const Control* Device::control(int number) const {
  if (number < 0 || number >= static_cast<int>(cfg.description.controls.size())) return nullptr;
  const auto& slot = cfg.description.controls[static_cast<size_t>(number)];
  return slot ? &*slot : nullptr;
}

// Gives 0 for a missing control, the same as for a control whose value is 0.
int Device::value(int number) const {
  const Control* c = control(number);
  return c ? c->valueCurrent : 0;
}

// A change made at the device itself, so modifiable is not consulted; that flag binds only the
// host. Returns false for a missing or text control. Nothing is sent: the host learns the value by
// asking.
bool Device::setValue(int number, int value) {
  if (number < 0 || number >= static_cast<int>(cfg.description.controls.size())) return false;
  auto& slot = cfg.description.controls[static_cast<size_t>(number)];
  if (!slot || slot->isText()) return false;
  // A description may give its limits in reverse order, and std::clamp needs the lower one first.
  const int low = std::min(slot->valueMin, slot->valueMax), high = std::max(slot->valueMin, slot->valueMax);
  slot->valueCurrent = std::clamp(value, low, high);
  return true;
}

std::string Device::text(int number) const {
  const Control* c = control(number);
  return c ? c->text : std::string();
}

Bytes Device::valueReply(const Control& c) const {
  Bytes body{kValueReply, static_cast<uint8_t>(c.number)};
  appendShort(body, c.valueCurrent);
  if (cfg.valueDisplayByte) body.push_back(static_cast<uint8_t>(c.display));
  return body;
}

// The display byte depends on the protocol version here, whereas valueReply() goes by
// valueDisplayByte.
Bytes Device::stringReply(const Control& c) const {
  Bytes body{kStringReply, static_cast<uint8_t>(c.number)};
  appendText(body, c.text);
  if (cfg.protocolVersion >= 3) body.push_back(static_cast<uint8_t>(c.display));
  return body;
}

// Answers in normal mode. A case that has replied returns; one that breaks, for an unknown number
// or a payload that is too short, ends in the refusal after the switch. A new case has to keep to
// this, or the host gets two answers or a wrong one.
void Device::answerNormal(int command, const Bytes& frameBytes, const Fault* fault) {
  const Bytes payload = payloadOf(frameBytes);
  Reader in(payload, 0);
  Description& d = cfg.description;
  auto controlAt = [&](int number) -> Control* {
    if (number < 0 || number > 255) return nullptr;
    auto& slot = d.controls[static_cast<size_t>(number)];
    return slot ? &*slot : nullptr;
  };

  switch (command) {
    case kIdle: reply({kIAmHere}, fault); return;
    case kHeaderRequest: {
      Bytes body{kHeaderReply};
      appendText(body, d.modelNumber);
      appendText(body, d.modelName);
      appendText(body, d.name);
      reply(body, fault);
      return;
    }
    case kVersionRequest: {
      Bytes body{kVersionReply};
      appendText(body, d.swVersion);
      appendText(body, d.hwVersion);
      appendText(body, d.serialNumber);
      appendText(body, cfg.kernelFast);
      reply(body, fault);
      return;
    }
    case kRename: {
      std::string name;
      // A payload that does not parse as a text is taken whole as the name.
      if (!in.text(name)) name.assign(payload.begin(), payload.end());
      d.name = name.substr(0, kMaxNameLength);
      reply({kRenameAck}, fault);
      return;
    }
    case kMenuCountRequest:
      reply({kMenuCountReply, static_cast<uint8_t>(d.menus.size())}, fault);
      return;
    case kMenuHeaderRequest: {
      int m = 0;
      if (!in.byte(m) || m >= static_cast<int>(d.menus.size())) break;
      const Menu& menu = d.menus[static_cast<size_t>(m)];
      Bytes body{kMenuHeaderReply, static_cast<uint8_t>(m), static_cast<uint8_t>(menu.entries.size())};
      for (int e : menu.entries) body.push_back(static_cast<uint8_t>(e));
      appendText(body, menu.name);
      reply(body, fault);
      return;
    }
    case kControlDefRequest: {
      int n = 0;
      const Control* c = in.byte(n) ? controlAt(n) : nullptr;
      if (!c) break;
      Bytes body{kControlDefReply, static_cast<uint8_t>(c->number), static_cast<uint8_t>(c->type)};
      appendText(body, c->name);
      appendShort(body, c->valueMin);
      appendShort(body, c->valueMax);
      appendShort(body, c->valueDefault);
      body.push_back(static_cast<uint8_t>(c->pui));
      body.push_back(static_cast<uint8_t>(c->tui));
      body.push_back(static_cast<uint8_t>(c->decimalPlaces));
      appendText(body, c->unitName);
      // Only the number of list items is sent here; the host fetches each one with
      // kValueListRequest.
      body.push_back(static_cast<uint8_t>(c->valueList.size()));
      reply(body, fault);
      return;
    }
    case kValueListRequest: {
      int n = 0, i = 0;
      // The bytes are read in wire order, control number before item index, which the
      // left-to-right && guarantees.
      const Control* c = in.byte(n) && in.byte(i) ? controlAt(n) : nullptr;
      if (!c || i >= static_cast<int>(c->valueList.size())) break;
      Bytes body{kValueListReply, static_cast<uint8_t>(n), static_cast<uint8_t>(i)};
      appendText(body, c->valueList[static_cast<size_t>(i)]);
      reply(body, fault);
      return;
    }
    case kValueRequest: {
      int n = 0;
      const Control* c = in.byte(n) ? controlAt(n) : nullptr;
      if (!c) break;
      reply(valueReply(*c), fault);
      return;
    }
    case kSetValue: {
      int n = 0, v = 0, mode = 0;
      Control* c = in.byte(n) && in.shortValue(v) ? controlAt(n) : nullptr;
      if (!c) break;
      // The mode byte is optional, so the result of this read is not checked.
      in.byte(mode);
      // A read-only or text control is left alone without a refusal; the reply carries the
      // unchanged value.
      if (c->modifiable && !c->isText()) {
        if (mode == kToggleFlagsMode) {
          // Each set bit of v flips one flag: a current value of 5 with v at 3 becomes 6. The
          // result is not clamped to the control's range.
          c->valueCurrent = static_cast<int16_t>(c->valueCurrent ^ v);
        } else {
          // A device keeps its values in range; the echo tells the host what it took.
          const int low = std::min(c->valueMin, c->valueMax), high = std::max(c->valueMin, c->valueMax);
          c->valueCurrent = std::clamp(v, low, high);
        }
      }
      reply(valueReply(*c), fault);
      return;
    }
    case kStringRequest: {
      int n = 0;
      const Control* c = in.byte(n) ? controlAt(n) : nullptr;
      if (!c) break;
      reply(stringReply(*c), fault);
      return;
    }
    case kSetString: {
      int n = 0;
      std::string text;
      Control* c = in.byte(n) ? controlAt(n) : nullptr;
      if (!c || !in.text(text)) break;
      // As with values, the reply carries what is stored, so the host sees whether its text was
      // shortened or not taken at all.
      if (c->modifiable) c->text = text.substr(0, kMaxSetStringLength);
      reply(stringReply(*c), fault);
      return;
    }
    case kControlBlockToDevice:
      if (!cfg.tavi) break;
      answerControlBlock(frameBytes, fault);
      return;
    case kGoKernel:
      // Queued before the device is marked as leaving, since an empty queue is the sign for
      // advance() to go.
      reply({kGoKernelAck}, fault);
      leaveFor(Mode::Kernel, cfg.reenumerateGap);
      return;
    case kReset:
      reply({kResetAck}, fault);
      leaveFor(Mode::Normal, cfg.resetGap);
      return;
    case kSystemInfoRequest:
      if (cfg.protocolVersion <= 0) break;
      reply({kProtocolVersionReply, static_cast<uint8_t>(cfg.protocolVersion)}, fault);
      return;
    case kConsole: {
      std::string line;
      if (!in.text(line)) line.assign(payload.begin(), payload.end());
      console.push_back(line);
      auto known = cfg.consoleReplies.find(line);
      Bytes body{kConsole};
      // A line without a configured reply is echoed with a line break.
      appendBytes(body, known != cfg.consoleReplies.end() ? known->second : line + "\n");
      reply(body, fault);
      return;
    }
    case kVantor: answerVantor(frameBytes, fault); return;
    default: break;
  }
  refusal(command, fault);
}

// Answers as the loader, which knows far fewer commands: requests for menus, controls or values
// are refused. The firmware sequence is erase, S-records, then reset.
void Device::answerKernel(int command, const Bytes& frameBytes, const Fault* fault) {
  const Bytes payload = payloadOf(frameBytes);
  Reader in(payload, 0);
  const Description& d = cfg.description;
  switch (command) {
    case kIdle: reply({kIAmHere}, fault); return;
    case kHeaderRequest: {
      // The loader introduces itself by its own header.
      Bytes body{kKernelHeader};
      appendText(body, cfg.kernelVersion);
      appendText(body, d.hwVersion);
      appendText(body, d.serialNumber);
      reply(body, fault);
      return;
    }
    case kErase:
      records.clear();
      // Until another end record arrives, a reset leaves the software version as it is.
      complete = false;
      ++erases;
      reply({kEraseAck}, fault);
      return;
    case kSRecord: {
      std::string record;
      if (!in.text(record)) record.assign(payload.begin(), payload.end());
      const int code = firmwareRecordCode(record);
      // Only accepted records are kept. Code 255 marks the accepted end record, which also
      // completes the file.
      if (code == 0 || code == 255) records.push_back(record);
      if (code == 255) complete = true;
      reply({kSRecordAck, static_cast<uint8_t>(code)}, fault);
      firmwareRecordTaken();
      return;
    }
    case kReset:
      reply({kResetAck}, fault);
      leaveFor(Mode::Normal, cfg.resetGap);
      return;
    case kConsole: answerNormal(command, frameBytes, fault); return;
    case kVantor: answerVantor(frameBytes, fault); return;
    default: break;
  }
  refusal(command, fault);
}

// Serves both normal and kernel mode. The refusal names kVantor and not the second-level command,
// whether the co-processor is absent, the payload empty or the command unknown.
void Device::answerVantor(const Bytes& frameBytes, const Fault* fault) {
  const Bytes payload = payloadOf(frameBytes);
  if (!cfg.vantor || payload.empty()) {
    refusal(kVantor, fault);
    return;
  }
  switch (payload[0]) {
    case kVantorHeaderRequest: {
      Bytes body{kVantor, kVantorHeaderReply};
      appendField(body, cfg.vantor->serialNumber, kVantorFieldSize);
      appendField(body, cfg.vantor->swVersion, kVantorFieldSize);
      appendField(body, cfg.vantor->hwVersion, kVantorFieldSize);
      reply(body, fault);
      return;
    }
    case kVantorGoKernel:
      reply({kVantor, kVantorGoKernelAck}, fault);
      leaveFor(Mode::Kernel, cfg.reenumerateGap);
      return;
    case kVantorGoBoot:
      reply({kVantor, kVantorGoBootAck}, fault);
      // The stay there needs no further command: doPlugIn() schedules the way back to normal mode.
      leaveFor(Mode::Bootloader, cfg.reenumerateGap);
      return;
    case kVantorReset:
      reply({kVantor, kVantorResetAck}, fault);
      leaveFor(Mode::Normal, cfg.resetGap);
      return;
    default: refusal(kVantor, fault); return;
  }
}

// Builds the status block inside the frame's body. It needs cfg.tavi to be set, which
// answerNormal() checks before it leads here.
Bytes Device::taviStatusBlock() const {
  const TaviState& t = *cfg.tavi;
  Bytes block{static_cast<uint8_t>(kStatusBlockLength), static_cast<uint8_t>(t.protocol),
              static_cast<uint8_t>(t.target), kStatus};
  appendShort(block, t.cropLeft);
  appendShort(block, t.cropRight);
  appendShort(block, t.cropTop);
  appendShort(block, t.cropBottom);
  block.push_back(static_cast<uint8_t>(t.aspect));
  appendShort(block, t.screenWidth);
  appendShort(block, t.screenHeight);
  int mask = 0;
  // Register 1 is bit 0, so with registers 1 and 3 stored the mask is 5.
  for (const auto& [number, region] : t.registers) mask |= 1 << (number - 1);
  appendShort(block, mask);
  // Covers the 19 bytes before it; this inner checksum is separate from the one of the frame.
  block.push_back(checksum(block.data(), block.size()));
  return block;
}

// The payload is a block with its own length and checksum. Here, unlike in answerNormal(), a break
// leads to success: the block was carried out and the full status follows. Errors answer kNack and
// return.
void Device::answerControlBlock(const Bytes& frameBytes, const Fault* fault) {
  const Bytes block = payloadOf(frameBytes);
  const size_t n = block.empty() ? 0 : block[0];
  // Five bytes are the least: length, two address bytes, kind and checksum. The length is compared
  // with the payload before it is used as an index. Bytes 1 and 2 are the places where the status
  // block has its protocol and target.
  if (n < 5 || n > block.size() || checksum(block.data(), n - 1) != block[n - 1] || block[1] != 1 || block[2] != 1) {
    reply({kNack}, fault);
    return;
  }
  TaviState& t = *cfg.tavi;
  Reader in(block, 4);
  switch (block[3]) {
    case kSelection: {
      int left = 0, right = 0, top = 0, bottom = 0, aspect = 0;
      // All five values are read into locals first, so a block that is too short changes nothing.
      if (!(in.shortValue(left) && in.shortValue(right) && in.shortValue(top) && in.shortValue(bottom) && in.byte(aspect))) {
        reply({kNack}, fault);
        return;
      }
      t.cropLeft = left, t.cropRight = right, t.cropTop = top, t.cropBottom = bottom, t.aspect = aspect;
      break;
    }
    case kStatusRequest: break;
    // Clears the crop edges but keeps the aspect.
    case kFullScreen: t.cropLeft = t.cropRight = t.cropTop = t.cropBottom = 0; break;
    case kStoreRegister:
    case kRecallRegister: {
      int r = 0;
      if (!in.byte(r) || r < 1 || r > kRegisterCount) {
        reply({kNack}, fault);
        return;
      }
      // Recalling a register that was never stored changes nothing and is still answered with the
      // status.
      if (block[3] == kStoreRegister) {
        t.registers[r] = {t.cropLeft, t.cropRight, t.cropTop, t.cropBottom, t.aspect};
      } else if (auto it = t.registers.find(r); it != t.registers.end()) {
        t.cropLeft = it->second.left, t.cropRight = it->second.right;
        t.cropTop = it->second.top, t.cropBottom = it->second.bottom, t.aspect = it->second.aspect;
      }
      break;
    }
    default: reply({kNack}, fault); return;
  }
  Bytes body{kControlBlockFromDevice};
  const Bytes status = taviStatusBlock();
  body.insert(body.end(), status.begin(), status.end());
  reply(body, fault);
}

// Judges one record line by its form alone. S9030000FC, for example, has the count 3 for the three
// bytes after it, their sum with the count is 3, the complement FC matches the last byte, and type
// 9 gives 255.
int Device::sRecordCode(const std::string& record) const {
  enum { kAccepted = 0, kFormatError = 1, kChecksumError = 2, kEndOfFile = 255 };
  if (record.size() < 4 || (record[0] != 'S' && record[0] != 's') || !std::isdigit(static_cast<unsigned char>(record[1])))
    return kFormatError;
  const char type = record[1];
  // S4 is a reserved type in the format.
  if (type == '4') return kFormatError;
  Bytes bytes;
  try {
    bytes = fromHex(record.substr(2));
  } catch (const std::invalid_argument&) {
    return kFormatError;
  }
  // The first byte counts the ones after it, the checksum included.
  if (bytes.size() < 2 || bytes[0] != bytes.size() - 1) return kFormatError;
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) sum += bytes[i];
  // This is the one's complement of the sum, not the frame checksum, which brings the total to
  // zero.
  if (static_cast<uint8_t>(~sum & 0xFF) != bytes.back()) return kChecksumError;
  // Types 7, 8 and 9 end a file.
  return type >= '7' ? kEndOfFile : kAccepted;
}

Bytes Device::reportDescriptor() const {
  // The report count is a two-byte field, low byte first: 64 is written as 40 00 and 300 as 2C 01.
  // The clamp keeps the configured length within what it can hold.
  const int input = std::clamp(cfg.inputReportLength, 1, 0xFFFF);
  return {
      0x06, 0x00, 0xFF,  // usage page (vendor defined 0xFF00)
      0x09, 0x01,        // usage 1
      0xA1, 0x01,        // collection (application)
      0x15, 0x00,        //   logical minimum 0
      0x26, 0xFF, 0x00,  //   logical maximum 255
      0x75, 0x08,        //   report size 8
      0x96, static_cast<uint8_t>(input & 0xFF), static_cast<uint8_t>(input >> 8),  // report count
      0x09, 0x01,        //   usage 1
      0x81, 0x02,        //   input (data, variable, absolute)
      0x96, 0x40, 0x00,  //   report count 64
      0x09, 0x01,        //   usage 1
      0x91, 0x02,        //   output (data, variable, absolute)
      0xC0,              // end collection
  };
}

}  // namespace emulator
