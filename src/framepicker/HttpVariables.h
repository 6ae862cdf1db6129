#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

// The request variables of one HTTP request, as URL-encoded forms give them:
// the query string and, for a POST, the body joined to it with "&"; pairs
// split at "&", name and value at the first "="; "+" is a blank and "%" with
// two hex digits one byte ("%" without them stays as it is); each byte is the
// character of that code. A name given twice reads as both values joined by
// ",". Any bytes decode to something: there is no malformed query.
class HttpVariables {
 public:
  HttpVariables(const QByteArray& query, const QByteArray& body, bool isPost);

  // The variable's value; empty text when the request does not give it.
  QString value(const QString& name) const;

  // One URL-encoded text decoded.
  static QString Decode(QByteArray encoded);

 private:
  QHash<QString, QString> values;
};

namespace HttpNumbers {
// The leading number of a text (blanks before it skipped; a sign, digits, a
// fraction and an exponent), truncated toward zero to a whole number; 0 when
// the text does not begin with a number. A number beyond the 64-bit range
// gives the nearest 64-bit value.
qint64 LeadingNumber(const QString& text);
// |value| without overflow: the magnitude of the most negative value is the largest one.
qint64 Magnitude(qint64 value);
}  // namespace HttpNumbers
