#pragma once
#include <QString>

// Texts looked up by key in the user's language, with the text of the base
// language as the fallback. No translations ship yet; the store is filled by
// whoever delivers them (and by tests).
namespace LocalizedText {
// The text filed under key for language ("de", "de_CH"; empty: the user's
// current language), else defaultText unchanged. A language with a region
// falls back to the language alone before the default.
QString lookup(const QString& key, const QString& defaultText, const QString& language = QString());

// Files text under key for language; an empty text removes the entry.
void add(const QString& language, const QString& key, const QString& text);
void clear();
}  // namespace LocalizedText
