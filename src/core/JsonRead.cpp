/*
 * Measures the nesting of a JSON text and shortens values for messages. The depth scan counts in a
 * flat loop instead of recursing, so its own stack use does not grow with the text.
 */
#include "JsonRead.h"

#include "HalvCore.h"

namespace JsonRead {

bool DepthWithin(const QByteArray& text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // The byte after a backslash is passed over, so an escaped quote does not end the string.
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        if (++depth > maxDepth) return false;
        break;
      case ']':
      case '}':
        // An unbalanced closing bracket is the parser's to refuse.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

template <class Json>
QString Excerpt(const Json& value) {
  if (value.is_string())
    return HalvCore::Excerpt(QString::fromStdString(value.template get_ref<const std::string&>()));
  if (value.is_array()) return QStringLiteral("[…]");
  if (value.is_object()) return QStringLiteral("{…}");
  // Numbers, booleans and null print in a few characters.
  return HalvCore::Excerpt(QString::fromStdString(value.dump()));
}

// The template's body is visible in this file only, so another JSON type needs its own
// instantiation here to link.
template QString Excerpt<nlohmann::json>(const nlohmann::json&);
template QString Excerpt<nlohmann::ordered_json>(const nlohmann::ordered_json&);

}  // namespace JsonRead
