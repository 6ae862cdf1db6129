/*
 * Turns one control into a JSON object and back. JSON() writes the descriptive fields and leaves
 * out state such as dirty, simulated and the widgets; SetJSON() reads them key by key into the
 * same members. Numbers, flags and texts land in a scratch variable first and are stored only once
 * their read succeeds, and the first failure ends the reading. Set simulated before calling
 * SetJSON(), because it decides whether the current value and text are read.
 */
#include "KVControl.h"

#include "JsonFields.h"

using KorvelJson::Json;

Json KVControl::JSON() const {
  Json values = Json::array();
  for (const QString& entry : controlValueList) values.push_back(KorvelJson::toJsonText(entry));

  // The writer's key order is part of the file format.
  Json object = Json::object();
  object["decimalPlaces"] = controlDecimalPlaces;
  object["enabled"] = controlEnabled;
  object["modifiable"] = controlModifiable;
  object["name"] = KorvelJson::toJsonText(controlName);
  object["number"] = controlNumber;
  object["pui"] = controlPUI;
  object["string"] = KorvelJson::toJsonText(controlString);
  object["tui"] = controlTUI;
  object["type"] = controlType;
  object["unitName"] = KorvelJson::toJsonText(controlUnitName);
  // Written for a real device too, although SetJSON() takes it back only when simulated is set.
  object["valueCurrent"] = controlValueCurrent;
  object["valueDefault"] = controlValueDefault;
  object["valueList"] = std::move(values);
  object["valueMax"] = controlValueMax;
  object["valueMin"] = controlValueMin;
  return object;
}

bool KVControl::SetJSON(const Json& object) {
  if (!object.is_object()) return false;
  qint64 number = 0;
  bool flag = false;
  QString text;

  // Narrow fields keep the low 8 or 16 bits, as the device would send them.
  if (!KorvelJson::takeInteger(object, "decimalPlaces", number)) return false;
  // A number of 300 is stored as 44 (300 - 256); a fraction such as 2.9 has already been cut to 2.
  controlDecimalPlaces = static_cast<quint8>(number);
  if (!KorvelJson::takeBool(object, "enabled", flag)) return false;
  controlEnabled = flag;
  if (!KorvelJson::takeBool(object, "modifiable", flag)) return false;
  controlModifiable = flag;
  if (!KorvelJson::takeText(object, "name", text)) return false;
  controlName = text;
  if (!KorvelJson::takeInteger(object, "number", number)) return false;
  controlNumber = static_cast<quint8>(number);
  if (!KorvelJson::takeInteger(object, "pui", number)) return false;
  controlPUI = static_cast<quint8>(number);
  if (!KorvelJson::takeInteger(object, "tui", number)) return false;
  controlTUI = static_cast<quint8>(number);
  if (!KorvelJson::takeInteger(object, "type", number)) return false;
  controlType = number;
  if (!KorvelJson::takeText(object, "unitName", text)) return false;
  controlUnitName = text;
  // A real device reports its own current value and text; a description
  // only carries them for a simulated device.
  if (simulated) {
    if (!KorvelJson::takeInteger(object, "valueCurrent", number)) return false;
    controlValueCurrent = static_cast<qint16>(number);
    if (!KorvelJson::takeText(object, "string", text)) return false;
    controlString = text;
  }
  if (!KorvelJson::takeInteger(object, "valueDefault", number)) return false;
  controlValueDefault = static_cast<qint16>(number);

  const auto list = object.find("valueList");
  if (list == object.end() || !list->is_array()) return false;
  // Emptied first, so reading into a control that already has texts replaces them instead of
  // adding to them.
  controlValueList.clear();
  for (const Json& entry : *list) {
    if (!entry.is_string()) return false;
    controlValueList.append(KorvelJson::fromJsonText(entry.get<std::string>()));
  }
  // Derived from the list, since the JSON has no key for it.
  controlValueListCount = static_cast<quint8>(controlValueList.size());

  if (!KorvelJson::takeInteger(object, "valueMax", number)) return false;
  // Sixteen bits are kept: 40000 becomes -25536 (40000 - 65536).
  controlValueMax = static_cast<qint16>(number);
  if (!KorvelJson::takeInteger(object, "valueMin", number)) return false;
  controlValueMin = static_cast<qint16>(number);
  return true;
}
