#include "LocalizedText.h"

#include <QHash>
#include <QLocale>

namespace LocalizedText {
namespace {
// language -> key -> text
QHash<QString, QHash<QString, QString>>& store() {
  static QHash<QString, QHash<QString, QString>> texts;
  return texts;
}

const QString* find(const QString& language, const QString& key) {
  const auto lang = store().constFind(language);
  if (lang == store().constEnd()) return nullptr;
  const auto text = lang->constFind(key);
  return text == lang->constEnd() ? nullptr : &*text;
}
}  // namespace

QString lookup(const QString& key, const QString& defaultText, const QString& language) {
  if (store().isEmpty()) return defaultText;
  const QString wanted = language.isEmpty() ? QLocale().name() : language;
  if (const QString* text = find(wanted, key)) return *text;
  const qsizetype cut = wanted.indexOf(QLatin1Char('_'));
  if (cut > 0)
    if (const QString* text = find(wanted.left(cut), key)) return *text;
  return defaultText;
}

void add(const QString& language, const QString& key, const QString& text) {
  if (text.isEmpty()) {
    store()[language].remove(key);
    if (store()[language].isEmpty()) store().remove(language);
    return;
  }
  store()[language].insert(key, text);
}

void clear() { store().clear(); }
}  // namespace LocalizedText
