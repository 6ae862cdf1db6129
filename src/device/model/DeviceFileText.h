#pragma once
#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

// Small text helpers of the device's files.
namespace DeviceFileText {

// A device name as the start of a suggested file name: path separators and
// control characters become "_", so the suggestion names one file in the
// folder the dialog shows.
inline QString SuggestedBase(const QString& deviceName) {
  QString base = deviceName;
  for (QChar& c : base) {
    const char16_t code = c.unicode();
    if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) || c == QLatin1Char('/') ||
        c == QLatin1Char('\\'))
      c = QLatin1Char('_');
  }
  return base;
}

// A number line of the device's text files: the decimal number at the start
// of the text (blanks before it allowed), its fraction cut off toward zero; 0
// when the text does not begin with a number.
inline qint64 LeadingInteger(QStringView text) {
  qsizetype i = 0;
  while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  const qsizetype start = i;
  if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
  const qsizetype digitsStart = i;
  while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80) ++i;
  bool hasDigits = i > digitsStart;
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    const qsizetype afterPoint = ++i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80) ++i;
    hasDigits = hasDigits || i > afterPoint;
  }
  if (!hasDigits) return 0;
  if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    qsizetype j = i + 1;
    if (j < text.size() && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+'))) ++j;
    const qsizetype expDigits = j;
    while (j < text.size() && text[j].isDigit() && text[j].unicode() < 0x80) ++j;
    if (j > expDigits) i = j;
  }
  bool ok = false;
  const double value = text.mid(start, i - start).toString().toDouble(&ok);
  if (!ok || std::isnan(value)) return 0;
  constexpr double kLimit = 9.2e18;  // inside qint64 on both sides
  return static_cast<qint64>(std::trunc(std::clamp(value, -kLimit, kLimit)));
}

}  // namespace DeviceFileText
