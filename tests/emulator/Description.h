#pragma once
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A device's self-description as the emulated device holds it, read from the
// device JSON form (format 1: "modelNumber", "menu", "control", ...). Texts are
// held as the device's Latin-1 bytes.
namespace emulator {

struct Control {
  int number = 0;
  std::string name;
  int type = 0;  // 0 value, 1 text
  int pui = 0;   // widget code
  int tui = 0;
  int decimalPlaces = 0;
  std::string unitName;
  int valueMin = 0;
  int valueMax = 0;
  int valueDefault = 0;
  int valueCurrent = 0;
  std::vector<std::string> valueList;
  std::string text;
  bool modifiable = true;
  int display = 0;  // 0 enabled, 1 disabled, 2 hidden

  bool isText() const { return type == 1 || pui == 10 || pui == 19; }
};

struct Menu {
  std::string name;
  std::vector<int> entries;  // control numbers and layout codes 252 to 255
};

struct Description {
  std::string modelNumber;
  std::string modelName;
  std::string name;
  std::string swVersion;
  std::string hwVersion;
  std::string serialNumber;
  std::vector<Menu> menus;
  std::array<std::optional<Control>, 256> controls;

  // Throws std::runtime_error naming what is wrong. Besides the keys of the
  // format, a control object may carry "display" (0, 1 or 2); without it an
  // "enabled": false control is shown disabled.
  static Description fromJson(const nlohmann::json& root);
  static Description load(const std::string& path);
};

// UTF-8 (as JSON holds texts) to the device's Latin-1 bytes; '?' for what Latin-1 lacks.
std::string latin1FromUtf8(const std::string& utf8);

}  // namespace emulator
