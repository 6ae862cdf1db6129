#pragma once
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// Reading JSON that comes from outside (menu cache, simulator files, the menu
// icon map). Copying, comparing and printing a JSON value recurse once per
// level of nesting, so a hostile file nested a hundred thousand levels deep
// would overflow the stack long after the parser took it; such a text is
// refused before it is parsed.
namespace JsonRead {

// Far deeper than any file of the program nests (a description nests four levels).
inline constexpr int kMaxDepth = 64;

// True when no array or object of the text lies deeper than maxDepth levels.
// Brackets inside strings do not count. The text need not be valid JSON.
bool DepthWithin(const QByteArray& text, int maxDepth = kMaxDepth);

// The parsed text, or a discarded value when the text is not JSON or nests
// deeper than kMaxDepth (*problem, when given, says which).
template <class Json>
Json Parse(const QByteArray& text, QString* problem = nullptr) {
  if (!DepthWithin(text)) {
    if (problem) *problem = QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth);
    return Json(Json::value_t::discarded);
  }
  Json parsed = Json::parse(text.constBegin(), text.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() && problem) *problem = QStringLiteral("not a JSON text");
  return parsed;
}

// A read value for a log line or a message: a string or a number as a short
// prefix, an array or object as its brackets only, so that neither a huge nor
// a deeply nested value is ever walked or printed whole.
template <class Json>
QString Excerpt(const Json& value);

}  // namespace JsonRead
