#include "NumberFormat.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace NumberFormat {
namespace {

// The scaling factor of a control's decimal places.
double ScaleOf(int decimalPlaces) { return double(decimalPlaces) * 10.0; }

// strtod in the C locale, so a user's locale never turns the point into
// something else; overflow gives HUGE_VAL of its sign, underflow 0.
double ToDoubleC(const QByteArray& number) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
  return strtod_l(number.constData(), nullptr, cLocale);
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

QString DisplayText(qint64 raw, int decimalPlaces) {
  if (decimalPlaces <= 0) return QString::number(raw);
  const double quotient = double(raw) / ScaleOf(decimalPlaces);
  if (quotient == 0.0) return QStringLiteral("0");
  const int integerDigits = int(std::floor(std::log10(std::fabs(quotient)))) + 1;
  const int fractionDigits = std::max(0, kSignificantDigits - integerDigits);
  // QString::number formats in the C locale: a point, no group separators.
  QString text = QString::number(quotient, 'f', fractionDigits);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  if (text == QStringLiteral("-0")) text = QStringLiteral("0");
  return text;
}

double ReadNumber(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  QByteArray number;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) number += char(text[i++].unicode());
  bool anyDigit = false;
  while (i < n && IsDigit(text[i])) {
    number += char(text[i++].unicode());
    anyDigit = true;
  }
  if (i < n && text[i] == u'.') {
    number += '.';
    ++i;
    while (i < n && IsDigit(text[i])) {
      number += char(text[i++].unicode());
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0.0;
  // An exponent counts only when digits follow it ("2e" reads as 2).
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    qsizetype j = i + 1;
    QByteArray exponent = "e";
    if (j < n && (text[j] == u'+' || text[j] == u'-')) exponent += char(text[j++].unicode());
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j])) exponent += char(text[j++].unicode());
      number += exponent;
    }
  }
  return ToDoubleC(number);
}

qint64 SaturatingTruncate(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; every double below it fits after truncation.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (value >= kTwoTo63) return std::numeric_limits<qint64>::max();
  if (value <= -kTwoTo63) return std::numeric_limits<qint64>::min();
  return qint64(std::trunc(value));
}

qint64 EntryValue(const QString& text, int decimalPlaces) {
  const double number = ReadNumber(text);
  if (decimalPlaces <= 0) return SaturatingTruncate(number);
  return SaturatingTruncate(ScaleOf(decimalPlaces) * number);
}

qint64 Clamp(qint64 value, qint64 minimum, qint64 maximum) {
  if (maximum < value) return maximum;
  if (value < minimum) return minimum;
  return value;
}

}  // namespace NumberFormat
