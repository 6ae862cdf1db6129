#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "Bus.h"

// The emulator's configuration file: the devices of a bus, their descriptions
// and behaviours. Times ending in "Ms" are in the bus's clock unit, which is
// milliseconds since hid_init in the stand-in library.
//
// {
//   "devices": [{
//     "label": "Mixer",                       // names the device in the record
//     "description": "mixer.json",            // device JSON (format 1): a path relative
//                                             // to the configuration file, or the object itself
//     "productString": "Korvel 3.0", "productId": 2064, "vendorId": 12058,
//     "serialNumber": "...",                  // overrides the description's
//     "inputReportLength": 64,
//     "protocolVersion": 3,                   // 0: the system-information request is refused
//     "kernelFast": "", "kernelVersion": "1.0.4",
//     "vantor": {"serialNumber": "VS-1", "swVersion": "1.02", "hwVersion": "B"},
//     "tavi": {"screenWidth": 1920, "screenHeight": 1080, "cropLeft": 0, "cropRight": 0,
//              "cropTop": 0, "cropBottom": 0, "aspect": 2, "protocol": 1, "target": 1},
//     "valueDisplayByte": true,
//     "console": {"help": "reply text\n"},
//     "kernel": {"productString": "Korvel", "productId": 2304},
//     "bootloader": {"productString": "Kinetis Bootloader", "productId": 115},
//     "swVersionAfterUpdate": "2.2",
//     "reenumerateGapMs": 500, "resetGapMs": 2500, "bootloaderMs": 3000,
//     "plug": [{"atMs": 0, "event": "plugIn", "mode": "normal"},   // default: plugged in at 0
//              {"atMs": 60000, "event": "unplug"}],
//     "faults": [{"kind": "refuse"|"delay"|"ignore"|"badChecksum"|"bogusLength"|"replace",
//                 "command": 24, "subCommand": 64, "delayMs": 300, "length": 70,
//                 "body": "55 02", "times": 2}],
//     "sRecordFailure": {"record": 5, "code": 2},              // that S-record gets that code
//     "vantorSwVersionAfterBootloader": "1.10",                // co-processor version after its bootloader
//     "unplugAfterRecord": 5, "replugGapMs": 1000,             // pulled out after that S-record, back later
//     "dropEveryNth": 0,
//     "messages": [{"atMs": 1000, "body": "80 02"}]            // unsolicited, command first
//   }]
// }
namespace emulator {

// Adds the configured devices to the bus. Throws std::runtime_error naming
// the device and the key at fault.
void configure(Bus& bus, const nlohmann::json& config, const std::string& baseFolder);
void configureFromFile(Bus& bus, const std::string& path);

// One line of a test's input file: a change made at a device itself while
// the emulator runs, {"device": "Mixer 1", "control": 24, "value": -300}
// (the device by its label). Throws std::runtime_error saying what is wrong.
void applyInput(Bus& bus, const std::string& line);

// One device entry on its own (the same keys as above).
DeviceConfig deviceConfig(const nlohmann::json& entry, const std::string& baseFolder);
// The firmware keys of a device entry (ConfigFirmware.cpp).
FirmwareBehaviour firmwareBehaviour(const nlohmann::json& entry);

}  // namespace emulator
