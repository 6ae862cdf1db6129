/*
 * Gives the emulator tests a fixed device description, a minimal host and helpers for building
 * byte strings. Host opens the device's path when constructed and closes the handle when
 * destroyed. In between, request frames a body and writes it, replyFrame reads one report and cuts
 * it down to the frame, and ask does both in turn. Host keeps no queue of its own, so a read takes
 * whatever report the bus hands out next.
 */
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "Bus.h"

// A small two-menu device and a host that talks to it at the HID level, as
// the program's transport does: report id 0, the frame, zeros to 64 bytes.
namespace emulator::testing {

// Tests rely on the odd spots here: menu entries 255 and 254 have no control behind them, control
// 3 is disabled, and control 4 has no "modifiable" key. Changing a text or number also changes the
// literal frames in the tests.
inline nlohmann::json twoMenuDescription() {
  return nlohmann::json::parse(R"({
    "format": 1, "modelNumber": "X1", "modelName": "Mixer", "name": "Unit A",
    "swVersion": "2.1", "hwVersion": "B", "serialNumber": "S123",
    "menu": [
      {"name": "Video", "controlNumber": [0, 1, 255, 2]},
      {"name": "Audio", "controlNumber": [3, 254, 4]}
    ],
    "control": [
      {"name": "Gain", "number": 0, "pui": 0, "tui": 0, "type": 0, "decimalPlaces": 1, "unitName": "dB",
       "valueMin": -100, "valueMax": 100, "valueDefault": 0, "valueCurrent": 12, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Input", "number": 1, "pui": 3, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 2, "valueDefault": 0, "valueCurrent": 1, "modifiable": true,
       "enabled": true, "valueList": ["HDMI", "SDI", "VGA"], "string": ""},
      {"name": "Label", "number": 2, "pui": 10, "tui": 0, "type": 1, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 0, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": true, "valueList": [], "string": "Cam"},
      {"name": "Mute", "number": 3, "pui": 2, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 1, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": false, "valueList": [], "string": ""},
      {"name": "Temp", "number": 4, "pui": 1, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "C",
       "valueMin": -40, "valueMax": 125, "valueDefault": 0, "valueCurrent": 41,
       "enabled": true, "valueList": [], "string": ""}
    ]
  })");
}

inline DeviceConfig twoMenuDevice() {
  DeviceConfig config;
  config.description = Description::fromJson(twoMenuDescription());
  return config;
}

class Host {
 public:
  // Host keeps a reference to the bus and uses it again on destruction, so the bus has to be
  // declared first.
  Host(Bus& bus, const Device& device) : bus(bus), handle(bus.open(device.path())) {}
  ~Host() { bus.close(handle); }

  // Writes one device message (command first) framed, as one 64-byte report.
  int request(const Bytes& body, size_t reportLength = 64) {
    // Byte 0 stays 0 as the report id. reportLength must be at least the body plus 3, for the id,
    // length and checksum: a 40-byte block needs 43.
    Bytes report(reportLength, 0);
    const Bytes f = frame(body);
    std::copy(f.begin(), f.end(), report.begin() + 1);
    return bus.write(handle, report.data(), report.size());
  }
  // The next input report, nothing when none is due.
  std::optional<Bytes> read() {
    uint8_t buffer[64];
    const int n = bus.read(handle, buffer, sizeof buffer);
    // An empty queue and a failed read both end up as nullopt; readResult keeps them apart.
    if (n <= 0) return std::nullopt;
    return Bytes(buffer, buffer + n);
  }
  // The frame of the next input report: its first L bytes.
  Bytes replyFrame() {
    std::optional<Bytes> report = read();
    // The length byte is checked against the report before it is used to cut it.
    if (!report || report->empty() || (*report)[0] > report->size()) {
      ADD_FAILURE() << "no well-formed reply";
      return {};
    }
    // Input reports carry no report id, so the frame starts at byte 0 here and not at 1 as in
    // request.
    return Bytes(report->begin(), report->begin() + (*report)[0]);
  }
  Bytes ask(const Bytes& body) {
    request(body);
    return replyFrame();
  }
  // Takes a report off the bus like read does, but drops its bytes and keeps the raw result.
  int readResult() {
    uint8_t buffer[64];
    return bus.read(handle, buffer, sizeof buffer);
  }
  std::string error() const { return bus.error(handle); }

  Bus& bus;
  int handle;
};

// Unlike frame, adds no length byte; the checksum covers the bytes exactly as given.
inline Bytes withChecksum(Bytes bytes) {
  bytes.push_back(checksum(bytes.data(), bytes.size()));
  return bytes;
}

// Adds no terminating zero; callers join a {0} where the message needs one.
inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace emulator::testing
