/*
 * Builds the devices of a bus from a JSON configuration and turns single JSON lines into changes
 * of a control's value. configureFromFile parses the file and hands its folder to configure, which
 * takes the entries in order; for each, deviceConfig gives the device's fixed properties, and plug
 * events, faults and messages are then set on the device added to the bus. A missing optional key
 * takes a default, while a value of the wrong type throws. Errors travel up as exceptions and gain
 * the entry's index and the file's path on the way.
 */
#include "Config.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace emulator {
namespace {

using nlohmann::json;

// JSON text is UTF-8 and is converted to Latin-1 here. The fallback is returned as it is, so it
// must be in Latin-1 already. A key that is present with null throws, since null is not a string.
std::string textOr(const json& object, const char* key, const std::string& fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a string");
  return latin1FromUtf8(it->get<std::string>());
}

// 1.0 and "1" are both refused, as the JSON library counts neither as an integer. The result is 64
// bits wide, and callers narrow it where they store an int.
int64_t numberOr(const json& object, const char* key, int64_t fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_number_integer()) throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
  return it->get<int64_t>();
}

bool boolOr(const json& object, const char* key, bool fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_boolean()) throw std::runtime_error(std::string("\"") + key + "\" is not a boolean");
  return it->get<bool>();
}

// Null means that the key is absent. Otherwise the pointer leads into the caller's JSON and holds
// as long as that does.
const json* objectAt(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  if (!it->is_object()) throw std::runtime_error(std::string("\"") + key + "\" is not an object");
  return &*it;
}

const json* arrayAt(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" is not an array");
  return &*it;
}

// Fields are replaced one by one: an object with "productId" alone keeps the fallback's product
// string.
UsbIdentity usbIdentity(const json* object, UsbIdentity fallback) {
  if (!object) return fallback;
  return {textOr(*object, "productString", fallback.productString),
          static_cast<int>(numberOr(*object, "productId", fallback.productId))};
}

// Takes hex text or an array of numbers, so [1, 255] gives two bytes. The range is checked before
// the cast, because 256 would turn into 0 as a byte.
Bytes bytesOf(const json& value) {
  if (value.is_string()) return fromHex(value.get<std::string>());
  if (!value.is_array()) throw std::runtime_error("\"body\" is neither hex text nor an array of bytes");
  Bytes out;
  for (const auto& b : value) {
    if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 255)
      throw std::runtime_error("\"body\" holds a value that is no byte");
    out.push_back(static_cast<uint8_t>(b.get<int>()));
  }
  return out;
}

// An unknown name throws, so a misspelt mode does not pass as the normal one.
Mode modeOf(const std::string& name) {
  if (name == "normal") return Mode::Normal;
  if (name == "kernel") return Mode::Kernel;
  if (name == "bootloader") return Mode::Bootloader;
  throw std::runtime_error("unknown mode \"" + name + "\"");
}

FaultKind faultKindOf(const std::string& name) {
  if (name == "refuse") return FaultKind::Refuse;
  if (name == "delay") return FaultKind::Delay;
  if (name == "ignore") return FaultKind::Ignore;
  if (name == "badChecksum") return FaultKind::BadChecksum;
  if (name == "bogusLength") return FaultKind::BogusLength;
  if (name == "replace") return FaultKind::Replace;
  throw std::runtime_error("unknown fault kind \"" + name + "\"");
}

// The description stands in the entry itself or in a file of its own. A relative path is taken
// from the configuration's folder, not the working directory: "a.json" with the folder "/cfg"
// gives "/cfg/a.json". The path skips the Latin-1 conversion, so its bytes reach the file system
// unchanged.
Description descriptionOf(const json& entry, const std::string& baseFolder) {
  auto it = entry.find("description");
  if (it == entry.end()) throw std::runtime_error("missing \"description\"");
  if (it->is_object()) return Description::fromJson(*it);
  if (!it->is_string()) throw std::runtime_error("\"description\" is neither a path nor an object");
  std::string path = it->get<std::string>();
  if (!path.empty() && path[0] != '/' && !baseFolder.empty()) path = baseFolder + "/" + path;
  return Description::load(path);
}

// The entry's fixed properties are read before the device is added, so an error there adds nothing
// to the bus. Plug events, faults and messages need the device, so an error in one of them is
// thrown with the device already added.
void configureDevice(Bus& bus, const json& entry, const std::string& baseFolder) {
  DeviceConfig config = deviceConfig(entry, baseFolder);
  const json* plug = arrayAt(entry, "plug");
  // With a "plug" list the device starts unplugged and its events decide when it appears; an empty
  // list leaves it unplugged. Without the key it is plugged in at once.
  Device& device = bus.add(std::move(config), plug ? -1 : 0);
  if (plug) {
    for (const json& event : *plug) {
      if (!event.is_object()) throw std::runtime_error("a \"plug\" entry is not an object");
      const Time at = numberOr(event, "atMs", 0);
      const std::string kind = textOr(event, "event", "plugIn");
      if (kind == "plugIn")
        device.plugIn(at, modeOf(textOr(event, "mode", "normal")));
      else if (kind == "unplug")
        device.unplug(at);
      else
        throw std::runtime_error("unknown plug event \"" + kind + "\"");
    }
  }
  if (const json* faults = arrayAt(entry, "faults")) {
    for (const json& f : *faults) {
      if (!f.is_object()) throw std::runtime_error("a \"faults\" entry is not an object");
      Fault fault;
      fault.kind = faultKindOf(textOr(f, "kind", ""));
      // A fault that names no command or subcommand gets kAnyCommand in its place, so leaving a
      // key out widens the fault instead of making it an error.
      fault.command = static_cast<int>(numberOr(f, "command", kAnyCommand));
      fault.subCommand = static_cast<int>(numberOr(f, "subCommand", kAnyCommand));
      fault.delay = numberOr(f, "delayMs", 0);
      fault.lengthByte = static_cast<int>(numberOr(f, "length", 0));
      if (auto body = f.find("body"); body != f.end()) fault.body = bytesOf(*body);
      fault.times = static_cast<int>(numberOr(f, "times", -1));
      device.addFault(std::move(fault));
    }
  }
  device.dropEveryNth(static_cast<int>(numberOr(entry, "dropEveryNth", 0)));
  if (const json* messages = arrayAt(entry, "messages")) {
    for (const json& m : *messages) {
      // "body" has to be known to exist here, because [] on a constant JSON object must not be
      // used with a missing key.
      if (!m.is_object() || !m.contains("body")) throw std::runtime_error("a \"messages\" entry lacks \"body\"");
      // "atMs" is a time on the bus clock while send is given the time still to go: 500 at tick
      // 200 passes 300.
      device.send(bytesOf(m["body"]), numberOr(m, "atMs", 0) - bus.now());
    }
  }
}

}  // namespace

// c starts with the defaults of DeviceConfig, and each line offers the present value as the
// fallback, so an absent key leaves it alone.
DeviceConfig deviceConfig(const json& entry, const std::string& baseFolder) {
  if (!entry.is_object()) throw std::runtime_error("a device entry is not an object");
  DeviceConfig c;
  // Has to come first: the serial number and the label fall back to what the description says.
  c.description = descriptionOf(entry, baseFolder);
  c.description.serialNumber = textOr(entry, "serialNumber", c.description.serialNumber);
  c.label = textOr(entry, "label", c.description.name);
  c.usb = {textOr(entry, "productString", c.usb.productString),
           static_cast<int>(numberOr(entry, "productId", c.usb.productId))};
  c.kernelUsb = usbIdentity(objectAt(entry, "kernel"), c.kernelUsb);
  c.bootloaderUsb = usbIdentity(objectAt(entry, "bootloader"), c.bootloaderUsb);
  c.vendorId = static_cast<int>(numberOr(entry, "vendorId", c.vendorId));
  c.inputReportLength = static_cast<int>(numberOr(entry, "inputReportLength", c.inputReportLength));
  c.protocolVersion = static_cast<int>(numberOr(entry, "protocolVersion", c.protocolVersion));
  c.kernelFast = textOr(entry, "kernelFast", c.kernelFast);
  c.kernelVersion = textOr(entry, "kernelVersion", c.kernelVersion);
  c.valueDisplayByte = boolOr(entry, "valueDisplayByte", c.valueDisplayByte);
  c.swVersionAfterUpdate = textOr(entry, "swVersionAfterUpdate", c.swVersionAfterUpdate);
  c.reenumerateGap = numberOr(entry, "reenumerateGapMs", c.reenumerateGap);
  c.resetGap = numberOr(entry, "resetGapMs", c.resetGap);
  c.bootloaderTime = numberOr(entry, "bootloaderMs", c.bootloaderTime);
  // The presence of the object is what counts: an empty "vantor" sets the optional with default
  // texts, and without the key it stays unset. "tavi" below works the same way.
  if (const json* v = objectAt(entry, "vantor")) {
    VantorInfo info;
    c.vantor = VantorInfo{textOr(*v, "serialNumber", info.serialNumber), textOr(*v, "swVersion", info.swVersion),
                          textOr(*v, "hwVersion", info.hwVersion)};
  }
  if (const json* t = objectAt(entry, "tavi")) {
    TaviState tavi;
    tavi.screenWidth = static_cast<int>(numberOr(*t, "screenWidth", tavi.screenWidth));
    tavi.screenHeight = static_cast<int>(numberOr(*t, "screenHeight", tavi.screenHeight));
    tavi.cropLeft = static_cast<int>(numberOr(*t, "cropLeft", 0));
    tavi.cropRight = static_cast<int>(numberOr(*t, "cropRight", 0));
    tavi.cropTop = static_cast<int>(numberOr(*t, "cropTop", 0));
    tavi.cropBottom = static_cast<int>(numberOr(*t, "cropBottom", 0));
    tavi.aspect = static_cast<int>(numberOr(*t, "aspect", 0));
    tavi.protocol = static_cast<int>(numberOr(*t, "protocol", 1));
    tavi.target = static_cast<int>(numberOr(*t, "target", 1));
    c.tavi = tavi;
  }
  c.firmware = firmwareBehaviour(entry);
  if (const json* console = objectAt(entry, "console")) {
    // The keys are the commands themselves, so there is no fixed list to look up. Both sides are
    // converted to Latin-1, like the other device texts.
    for (const auto& [command, replyText] : console->items()) {
      if (!replyText.is_string()) throw std::runtime_error("a \"console\" reply is not a string");
      c.consoleReplies[latin1FromUtf8(command)] = latin1FromUtf8(replyText.get<std::string>());
    }
  }
  return c;
}

// An empty "devices" array is accepted and adds nothing, but a missing one throws. The first bad
// entry ends the run, and the devices before it stay on the bus.
void configure(Bus& bus, const json& config, const std::string& baseFolder) {
  if (!config.is_object()) throw std::runtime_error("the configuration is not a JSON object");
  const json* devices = arrayAt(config, "devices");
  if (!devices) throw std::runtime_error("the configuration has no \"devices\"");
  for (size_t i = 0; i < devices->size(); ++i) {
    try {
      configureDevice(bus, (*devices)[i], baseFolder);
    } catch (const std::exception& e) {
      // The index counts from 0, so a second entry without a description reads: device 1: missing
      // "description".
      throw std::runtime_error("device " + std::to_string(i) + ": " + e.what());
    }
  }
}

// Takes one object per line: {"device":"A","control":3,"value":-5} sets control 3 of the device
// labelled A to -5. Parsing without exceptions lets the error quote the line.
void applyInput(Bus& bus, const std::string& line) {
  const json input = json::parse(line, nullptr, false);
  if (input.is_discarded() || !input.is_object()) throw std::runtime_error("not a JSON object: " + line);
  const std::string label = textOr(input, "device", "");
  Device* device = bus.find(label);
  if (!device) throw std::runtime_error("no device labelled \"" + label + "\"");
  // Both keys are required here, so the fallbacks given to numberOr below do not come into play.
  if (!input.contains("control") || !input.contains("value"))
    throw std::runtime_error("\"control\" and \"value\" are both needed: " + line);
  const int64_t control = numberOr(input, "control", -1);
  const int64_t value = numberOr(input, "value", 0);
  // The limits, -32768 to 32767, are tested on the 64-bit number; after the cast to int a larger
  // one could look valid.
  if (value < INT16_MIN || value > INT16_MAX) throw std::runtime_error("\"value\" is no 16-bit number: " + line);
  // The range test stands first, so setValue is called with 0 to 255 alone. A number out of range
  // and a control that setValue refuses give the same message.
  if (control < 0 || control > 255 || !device->setValue(static_cast<int>(control), static_cast<int>(value)))
    throw std::runtime_error(label + " has no value control " + std::to_string(control));
}

void configureFromFile(Bus& bus, const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  const json config = json::parse(in, nullptr, false);
  if (config.is_discarded()) throw std::runtime_error(path + ": not valid JSON");
  const size_t slash = path.find_last_of('/');
  try {
    // Relative description paths start from the file's own folder: "conf/bus.json" gives "conf",
    // and a bare "bus.json" gives ".".
    configure(bus, config, slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  } catch (const std::exception& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace emulator
