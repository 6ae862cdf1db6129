/*
 * Turns the raw query and form body of a request into decoded name and value texts, and reads
 * whole numbers out of such texts. The constructor splits the joined bytes first and decodes each
 * part afterwards, so an encoded "&" or "=" stays inside its name or value. Lookups then read the
 * finished table; the number functions take a text directly and share no state with it.
 */
#include "HttpVariables.h"

#include <algorithm>
#include <limits>

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

// One pass from left to right, and decoded bytes are not looked at again: "%2541" becomes "%41",
// not "A".
QString HttpVariables::Decode(QByteArray encoded) {
  QByteArray bytes;
  bytes.reserve(encoded.size());
  for (qsizetype i = 0; i < encoded.size(); ++i) {
    const char c = encoded.at(i);
    if (c == '+') {
      bytes.append(' ');
    } else if (c == '%' && i + 2 < encoded.size() && hexDigit(encoded.at(i + 1)) >= 0 &&
               hexDigit(encoded.at(i + 2)) >= 0) {
      bytes.append(static_cast<char>(hexDigit(encoded.at(i + 1)) * 16 + hexDigit(encoded.at(i + 2))));
      i += 2;
    } else {
      bytes.append(c);
    }
  }
  return QString::fromLatin1(bytes);
}

HttpVariables::HttpVariables(const QByteArray& query, const QByteArray& body, bool isPost) {
  QByteArray all = query;
  if (isPost && !body.isEmpty()) {
    if (!all.isEmpty()) all.append('&');
    all.append(body);
  }
  // Values of a repeated name keep their order, query before body: "a=1&b&a=2" gives "1,2" for a
  // and empty text for b. Empty pairs, as in "a=1&&b=2", are skipped.
  for (const QByteArray& pair : all.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype equals = pair.indexOf('=');
    const QString name = Decode(equals < 0 ? pair : pair.first(equals));
    const QString value = equals < 0 ? QString() : Decode(pair.mid(equals + 1));
    const auto found = values.find(name);
    if (found == values.end()) {
      values.insert(name, value);
    } else {
      found->append(QLatin1Char(','));
      found->append(value);
    }
  }
}

QString HttpVariables::value(const QString& name) const { return values.value(name); }

namespace HttpNumbers {

qint64 LeadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
    negative = text.at(i++) == QLatin1Char('-');
  // The digits of the number without its point, and where the point stands
  // among them; read by hand, not by the C library, whose decimal point
  // follows the user's locale.
  QString digits;
  for (; i < text.size() && isDigit(text.at(i)); ++i) digits.append(text.at(i));
  // The point is a count of the digits before it, so an exponent only has to move it: "12.5e1" has
  // the digits 125 and point 2, then 3, and gives 125; "12.5e-1" ends at point 1 and gives 1.
  qint64 point = digits.size();
  if (i < text.size() && text.at(i) == QLatin1Char('.'))
    for (++i; i < text.size() && isDigit(text.at(i)); ++i) digits.append(text.at(i));
  if (digits.isEmpty()) return 0;
  if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
    // An "e" without digits after it leaves the exponent at 0, so "12e" reads as 12.
    qsizetype j = i + 1;
    bool exponentNegative = false;
    if (j < text.size() && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
      exponentNegative = text.at(j++) == QLatin1Char('-');
    // Beyond this every value is 0 or beyond the 64-bit range anyway.
    constexpr qint64 kExponentLimit = 100000;
    qint64 exponent = 0;
    for (; j < text.size() && isDigit(text.at(j)); ++j)
      exponent = std::min(kExponentLimit, exponent * 10 + text.at(j).digitValue());
    point += exponentNegative ? -exponent : exponent;
  }
  // The whole part, truncated toward zero, counted in the magnitude of the
  // most negative value, which is one more than the largest positive one.
  constexpr quint64 kLimit = quint64(std::numeric_limits<qint64>::max()) + 1;
  quint64 magnitude = 0;
  bool beyond = false;
  for (qint64 at = 0; at < point && !beyond; ++at) {
    // Places past the last digit count as zeros: "3e2" runs through 3, 30 and 300. The test below
    // comes before the multiplication, so the magnitude cannot wrap.
    const quint64 digit = at < digits.size() ? quint64(digits.at(at).digitValue()) : 0;
    if (magnitude > (kLimit - digit) / 10) {
      beyond = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  // A magnitude of exactly 2^63 has no positive qint64, so it is answered with the limit instead
  // of being converted and negated.
  if (negative) return beyond || magnitude >= kLimit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
  return beyond || magnitude >= kLimit ? std::numeric_limits<qint64>::max() : qint64(magnitude);
}

qint64 Magnitude(qint64 value) {
  if (value == std::numeric_limits<qint64>::min()) return std::numeric_limits<qint64>::max();
  return value < 0 ? -value : value;
}

}  // namespace HttpNumbers
