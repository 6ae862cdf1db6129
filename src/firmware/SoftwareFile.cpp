/*
 * Loads a software file whole, under a size cap, and cuts it into lines; separately, tests the
 * text of one S-record for length, form, byte count and checksum. The two functions share no
 * state. Failure comes back as text: in the error field with ok left false, or as the returned
 * reason, which is empty for a good record.
 */
#include "SoftwareFile.h"

#include <QFile>

#include "core/HalvCore.h"

namespace SoftwareFile {
namespace {
// Address bytes by record type S0 to S9; S4 is reserved and carries none.
constexpr int kAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
constexpr int kCountAndChecksumDigits = 4;  // "S" + type are before them

int hexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}
}  // namespace

Read ReadLines(const QString& path) {
  Read result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = file.errorString();
    return result;
  }
  // One byte past the cap tells a file at the cap from a larger one.
  const QByteArray bytes = HalvCore::ReadAtMost(file, kMaxFileBytes);
  if (bytes.size() > kMaxFileBytes) {
    result.error = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
    return result;
  }
  if (file.error() != QFileDevice::NoError) {
    result.error = file.errorString();
    return result;
  }
  // Latin-1 turns each byte into one character, so no byte can fail to decode.
  const QString text = QString::fromLatin1(bytes);
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    result.lines.append(text.mid(start, i - start));
    // CR LF is one line end; without the skip, the LF would add an empty line after it.
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    start = i + 1;
  }
  // Only a last line without a line end is left here. An empty file gives no lines and still
  // succeeds.
  if (start < text.size()) result.lines.append(text.mid(start));
  result.ok = true;
  return result;
}

QString CheckSRecord(const QString& record) {
  if (record.size() > kMaxRecordText)
    return QStringLiteral("%1 characters, more than the %2 a message carries").arg(record.size()).arg(kMaxRecordText);
  if (record.size() < 2 || (record.at(0) != u'S' && record.at(0) != u's') || record.at(1) < u'0' || record.at(1) > u'9')
    return QStringLiteral("not an S0 to S9 record");
  const int type = record.at(1).unicode() - '0';
  const qsizetype digits = record.size() - 2;
  // An even digit count also keeps the i + 1 below inside the record.
  if (digits < kCountAndChecksumDigits || digits % 2 != 0) return QStringLiteral("an odd or too short run of hex digits");
  int sum = 0;
  int count = -1;
  int last = 0;
  for (qsizetype i = 2; i < record.size(); i += 2) {
    const int high = hexValue(record.at(i));
    const int low = hexValue(record.at(i + 1));
    if (high < 0 || low < 0) return QStringLiteral("a character that is no hex digit");
    const int byte = high * 16 + low;
    if (count < 0) count = byte;
    // The checksum byte, the last pair, stays out of the sum.
    if (i + 2 < record.size()) sum += byte;
    last = byte;
  }
  if (count != digits / 2 - 1) return QStringLiteral("a byte count of %1 for %2 bytes").arg(count).arg(digits / 2 - 1);
  if (count < kAddressBytes[type] + 1) return QStringLiteral("too short for its address");
  // Example: S9030000FC has count 3 for 4 bytes, the sum is 3, and its complement is FC, the last
  // byte.
  if ((~sum & 0xFF) != last) return QStringLiteral("a bad checksum");
  return QString();
}

}  // namespace SoftwareFile
