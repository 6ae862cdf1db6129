#include "HalvCore.h"
#include "platform/Paths.h"

namespace HalvCore {

bool BitCheck(qint64 value, qint64 bit) {
  // Bits outside a 64-bit value are never set (and a shift that far is undefined).
  if (bit < 1 || bit > 64) return false;
  const quint64 mask = quint64(1) << (bit - 1);
  return qint64(quint64(value) & mask) > 0;
}

bool BoolStr(const QString& text) {
  return text == QLatin1String("1") || text == QLatin1String(" 1");
}

int WriteDouble(qint64 value, qint64 index) {
  switch (index) {
    case 0: return int((value >> 8) & 0xFF);
    case 1: return int(value & 0xFF);
    default: return 0;
  }
}

qint64 ConstrainTo(qint64 value, qint64 limit) { return limit < value ? limit : value; }

QString GetAppResourceFolder() { return Paths::resourceFolder(); }

QList<AlphaNumChunk> AsAlphaNumChunks(const QString& text) {
  QList<AlphaNumChunk> chunks;
  QString textRun;
  QString digitRun;
  // Built digit by digit so a run of any length gives a number, never a failure.
  auto digitValue = [](const QString& digits) {
    double value = 0;
    for (QChar c : digits) value = value * 10 + (c.unicode() - u'0');
    return value;
  };
  for (QChar c : text) {
    const bool isDigit = c >= u'0' && c <= u'9';
    if (isDigit) {
      if (!textRun.isEmpty()) {
        chunks.append(textRun);
        textRun.clear();
      }
      digitRun += c;
    } else {
      if (!digitRun.isEmpty()) {
        chunks.append(digitValue(digitRun));
        digitRun.clear();
      }
      textRun += c;
    }
  }
  if (!textRun.isEmpty()) chunks.append(textRun);
  if (!digitRun.isEmpty()) chunks.append(digitValue(digitRun));
  return chunks;
}

QString Excerpt(const QString& text) {
  // Enough to recognise a value in a log line, short enough for any line.
  constexpr qsizetype kExcerptCharacters = 40;
  if (text.size() <= kExcerptCharacters) return text;
  qsizetype cut = kExcerptCharacters;
  if (text[cut - 1].isHighSurrogate()) --cut;  // never half a character
  return text.left(cut) + QChar(0x2026);
}

}  // namespace HalvCore
