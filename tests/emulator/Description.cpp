/*
 * Turns the JSON form of a device description into the Description that an emulated device answers
 * from. load() parses a file and passes the tree to fromJson(), which checks the format and then
 * reads the texts, the menus and the control slots. The small getters return a fallback for an
 * absent key and throw for one of the wrong type, naming the place in the message. Texts are
 * converted by latin1FromUtf8() on the way in, so the rest of the emulator can count one byte per
 * character.
 */
#include "Description.h"

#include <fstream>
#include <stdexcept>

namespace emulator {
namespace {

// For keys that must be present. The result refers into the given object, which has to outlive it.
const nlohmann::json& member(const nlohmann::json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) throw std::runtime_error(where + ": missing \"" + key + "\"");
  return *it;
}

std::string text(const nlohmann::json& object, const char* key, const std::string& where,
                 const std::string& fallback = std::string()) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_string()) throw std::runtime_error(where + ": \"" + key + "\" is not a string");
  return latin1FromUtf8(it->get<std::string>());
}

// Fractions count as numbers too and lose their decimals: 2.7 is read as 2.
int integer(const nlohmann::json& object, const char* key, const std::string& where, int fallback = 0) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_number()) throw std::runtime_error(where + ": \"" + key + "\" is not a number");
  return it->get<int>();
}

bool boolean(const nlohmann::json& object, const char* key, const std::string& where, bool fallback) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (!it->is_boolean()) throw std::runtime_error(where + ": \"" + key + "\" is not a boolean");
  return it->get<bool>();
}

Control readControl(const nlohmann::json& object, int slot) {
  const std::string where = "control " + std::to_string(slot);
  if (!object.is_object()) throw std::runtime_error(where + ": not an object");
  Control c;
  // The number is the position in the "control" array; no key inside the object can change it.
  c.number = slot;
  c.name = text(object, "name", where);
  c.type = integer(object, "type", where);
  // Masked because the control definition sends each of these codes as a single byte.
  c.pui = integer(object, "pui", where) & 0xFF;
  c.tui = integer(object, "tui", where) & 0xFF;
  c.decimalPlaces = integer(object, "decimalPlaces", where) & 0xFF;
  c.unitName = text(object, "unitName", where);
  // Values are 16-bit signed on the wire, and the cast wraps what does not fit: 40000 becomes
  // -25536.
  c.valueMin = static_cast<int16_t>(integer(object, "valueMin", where));
  c.valueMax = static_cast<int16_t>(integer(object, "valueMax", where));
  c.valueDefault = static_cast<int16_t>(integer(object, "valueDefault", where));
  // Must follow valueDefault, which is the fallback for a control without a current value.
  c.valueCurrent = static_cast<int16_t>(integer(object, "valueCurrent", where, c.valueDefault));
  c.text = text(object, "string", where);
  // Widget codes 1 and 17 are read-only unless the description says otherwise.
  c.modifiable = boolean(object, "modifiable", where, c.pui != 1 && c.pui != 17);
  // "display" wins over "enabled", but "enabled" is read in either case, so a value of the wrong
  // type there throws even when "display" is given.
  c.display = integer(object, "display", where, boolean(object, "enabled", where, true) ? 0 : 1);
  if (auto list = object.find("valueList"); list != object.end()) {
    if (!list->is_array()) throw std::runtime_error(where + ": \"valueList\" is not an array");
    for (const auto& item : *list) {
      if (!item.is_string()) throw std::runtime_error(where + ": a value-list item is not a string");
      c.valueList.push_back(latin1FromUtf8(item.get<std::string>()));
    }
  }
  return c;
}

}  // namespace

Description Description::fromJson(const nlohmann::json& root) {
  const std::string where = "device description";
  if (!root.is_object()) throw std::runtime_error(where + ": not a JSON object");
  // The fallback of -1 makes a missing "format" fail in the same way as a wrong one.
  if (integer(root, "format", where, -1) != 1) throw std::runtime_error(where + ": \"format\" is not 1");
  Description d;
  d.modelNumber = text(root, "modelNumber", where);
  d.modelName = text(root, "modelName", where);
  d.name = text(root, "name", where);
  d.swVersion = text(root, "swVersion", where);
  d.hwVersion = text(root, "hwVersion", where);
  d.serialNumber = text(root, "serialNumber", where);

  const nlohmann::json& menus = member(root, "menu", where);
  if (!menus.is_array()) throw std::runtime_error(where + ": \"menu\" is not an array");
  for (size_t m = 0; m < menus.size(); ++m) {
    const std::string menuWhere = "menu " + std::to_string(m);
    if (!menus[m].is_object()) throw std::runtime_error(menuWhere + ": not an object");
    Menu menu;
    menu.name = text(menus[m], "name", menuWhere);
    const nlohmann::json& entries = member(menus[m], "controlNumber", menuWhere);
    if (!entries.is_array()) throw std::runtime_error(menuWhere + ": \"controlNumber\" is not an array");
    for (const auto& entry : entries) {
      if (!entry.is_number_integer()) throw std::runtime_error(menuWhere + ": an entry is not an integer");
      // An entry travels as one byte, so a number outside 0 to 255 is moved to the nearer end.
      menu.entries.push_back(std::clamp(entry.get<int>(), 0, 255));
    }
    d.menus.push_back(std::move(menu));
  }

  if (auto controls = root.find("control"); controls != root.end()) {
    if (!controls->is_array()) throw std::runtime_error(where + ": \"control\" is not an array");
    if (controls->size() > d.controls.size()) throw std::runtime_error(where + ": more than 256 controls");
    for (size_t i = 0; i < controls->size(); ++i) {
      // A null keeps the numbering intact: in [a, null, b] the controls are numbers 0 and 2, and
      // number 1 stays empty.
      if ((*controls)[i].is_null()) continue;
      d.controls[i] = readControl((*controls)[i], static_cast<int>(i));
    }
  }
  return d;
}

Description Description::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the description " + path);
  // With exceptions switched off, a syntax error gives a discarded value, which the next line
  // turns into an error that names the file.
  nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
  if (root.is_discarded()) throw std::runtime_error(path + ": not valid JSON");
  try {
    return fromJson(root);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

// Goes by the lead byte of each sequence. For example C3 A9 gives 3 << 6 | 29 hex = E9, one
// Latin-1 byte, while a three-byte character such as E2 82 AC becomes a single '?'.
std::string latin1FromUtf8(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = 0;
    size_t length = 1;
    if (c < 0x80) {
      code = c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      code = (c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      length = 2;
    } else {
      code = '?';
      // The step covers the whole sequence, so that one character yields one '?'. A sequence cut
      // off at the end may carry i past the size, which simply ends the loop.
      length = (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    }
    out.push_back(static_cast<char>(code <= 0xFF ? code : '?'));
    i += length;
  }
  return out;
}

}  // namespace emulator
