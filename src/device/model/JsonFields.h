#pragma once
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

// Readers of single fields of the device description JSON. Each answers
// false, and leaves its output alone, when the key is missing or holds a
// value of another kind, so a reader can stop at the first such problem.
namespace KorvelJson {

using Json = nlohmann::ordered_json;

// Device texts are Latin-1 bytes held one byte a character; the JSON form
// is UTF-8.
inline std::string toJsonText(const QString& text) { return text.toStdString(); }
inline QString fromJsonText(const std::string& text) { return QString::fromStdString(text); }

// A JSON number as an integer, the fraction cut off toward zero.
inline bool asInteger(const Json& value, qint64& out) {
  if (value.is_number_integer()) {
    out = value.is_number_unsigned() ? static_cast<qint64>(value.get<quint64>())
                                     : value.get<qint64>();
    return true;
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) return false;
    constexpr double kLimit = 9.2e18;  // inside qint64 on both sides
    out = static_cast<qint64>(std::trunc(std::clamp(d, -kLimit, kLimit)));
    return true;
  }
  return false;
}

inline bool takeInteger(const Json& object, const char* key, qint64& out) {
  const auto it = object.find(key);
  return it != object.end() && asInteger(*it, out);
}

inline bool takeText(const Json& object, const char* key, QString& out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = fromJsonText(it->get<std::string>());
  return true;
}

inline bool takeBool(const Json& object, const char* key, bool& out) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

}  // namespace KorvelJson
