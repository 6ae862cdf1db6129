// The emulated device the discovery tests talk to.
#pragma once

#include <nlohmann/json.hpp>

#include "Device.h"

namespace linktest {

// Three menus with layout codes, value lists, both text widget codes, read-only
// codes, control 0 and control 200, and hidden and disabled controls.
inline emulator::DeviceConfig richDevice() {
  // The controls are listed here in reading order, not by number: 200 stands before 40. The menu
  // lists mix control numbers with codes from 252 to 255, for which no control is defined. Some
  // fields are left out on purpose of variety: "Temp" and "Status" have no "modifiable", and only
  // "Temp" and "Title" carry "display". Malformed text makes parse() throw, so a typing slip fails
  // the test that asks for the device.
  const nlohmann::json description = nlohmann::json::parse(R"({
    "format": 1, "modelNumber": "R7", "modelName": "Router", "name": "Rack 2",
    "swVersion": "4.0", "hwVersion": "C", "serialNumber": "R-77",
    "menu": [
      {"name": "Video", "controlNumber": [0, 1, 255, 2, 254, 3]},
      {"name": "Text", "controlNumber": [253, 10, 252, 11, 255, 12]},
      {"name": "Misc", "controlNumber": [200, 255, 3, 40]}
    ],
    "control": [
      {"name": "Gain", "number": 0, "pui": 0, "tui": 0, "type": 0, "decimalPlaces": 1, "unitName": "dB",
       "valueMin": -100, "valueMax": 100, "valueDefault": -5, "valueCurrent": -42, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Input", "number": 1, "pui": 3, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 3, "valueDefault": 0, "valueCurrent": 2, "modifiable": true,
       "enabled": true, "valueList": ["HDMI", "SDI", "VGA", "DVI"], "string": ""},
      {"name": "Mode", "number": 2, "pui": 4, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 1, "valueDefault": 0, "valueCurrent": 1, "modifiable": true,
       "enabled": false, "valueList": ["Off", "On"], "string": ""},
      {"name": "Temp", "number": 3, "pui": 1, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "C",
       "valueMin": -40, "valueMax": 125, "valueDefault": 0, "valueCurrent": 41, "display": 2,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Label", "number": 10, "pui": 10, "tui": 0, "type": 1, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 0, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": true, "valueList": [], "string": "Camera 1"},
      {"name": "Title", "number": 11, "pui": 19, "tui": 0, "type": 1, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 0, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": true, "valueList": [], "string": "Main", "display": 1},
      {"name": "Status", "number": 12, "pui": 17, "tui": 0, "type": 0, "decimalPlaces": 2, "unitName": "V",
       "valueMin": 0, "valueMax": 500, "valueDefault": 0, "valueCurrent": 330,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Last", "number": 200, "pui": 2, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 1, "valueDefault": 1, "valueCurrent": 1, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Far", "number": 40, "pui": 0, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "%",
       "valueMin": 0, "valueMax": 100, "valueDefault": 50, "valueCurrent": 75, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""}
    ]
  })");
  // The "control" array is indexed by control number.
  nlohmann::json indexed = description;
  // Only the copy is emptied. The original list must survive, because the loop below still reads
  // the controls from it.
  indexed["control"] = nlohmann::json::array();
  // Makes slots 0 to 200, enough for the highest number used. Nine get a control below and the
  // other 192 stay null.
  for (int n = 0; n <= 200; ++n) indexed["control"].push_back(nullptr);
  // Places each control by its "number": "Far" is ninth in the text but lands in slot 40. Two
  // controls with the same number would share a slot, and the later one would win.
  for (const auto& control : description["control"]) indexed["control"][control["number"].get<int>()] = control;
  emulator::DeviceConfig config;
  config.description = emulator::Description::fromJson(indexed);
  // Gives the device screen selection, as fullDevice() does; unlike there, the co-processor field
  // is not set here.
  config.tavi = emulator::TaviState{};
  return config;
}

}  // namespace linktest
