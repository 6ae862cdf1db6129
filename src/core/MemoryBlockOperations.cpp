/*
 * Converts numbers, colours and texts to byte blocks and back, and derives checksums and hex text
 * from them. The functions share no state, so no call depends on an earlier one. The two readers
 * of fixed-size values go through one bounds check that throws, while slicing fills up with zeros
 * instead.
 */
#include "MemoryBlockOperations.h"

#include <algorithm>
#include <string>

#include "Exceptions.h"

namespace MemoryBlockOperations {
namespace {
void requireInside(qint64 offset, qint64 count, const QByteArray& block, const char* what) {
  if (offset < 0 || offset + count > block.size())
    throw OutOfBoundsException(std::string(what) + ": offset " + std::to_string(offset) +
                               " outside a block of " + std::to_string(block.size()) + " bytes");
}
}  // namespace

QByteArray GetMemoryBlockPiece(const QByteArray& source, qint64 offset, qint64 count) {
  if (count <= 0) return QByteArray();
  // Starting from zeros lets the loop stop at the source's end: offset 2, count 4 on a 3-byte
  // source gives its last byte and three zeros. A negative offset still returns count bytes.
  QByteArray piece(count, '\0');
  if (offset < 0) return piece;
  for (qint64 i = 0; i < count && offset + i < source.size(); ++i) piece[i] = source[offset + i];
  return piece;
}

QByteArray GetByteAsMemoryBlock(qint64 value) { return QByteArray(1, char(value & 0xFF)); }

QByteArray StringToBytes(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (unit <= 0xFF) {
      bytes.append(char(unit));
      continue;
    }
    // A character outside the single bytes becomes one "?", also when it
    // takes two UTF-16 units.
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    bytes.append('?');
  }
  return bytes;
}

bool IsSingleByteText(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

QByteArray StringToCStringAsMemoryBlock(const QString& text) {
  QByteArray block = StringToBytes(text);
  block.append('\0');
  return block;
}

QByteArray GetShortAsMemoryBlock(qint64 value) {
  QByteArray block(2, '\0');
  block[0] = char((value >> 8) & 0xFF);
  block[1] = char(value & 0xFF);
  return block;
}

qint16 GetShortFromMB(qint64 offset, const QByteArray& block) {
  requireInside(offset, 2, block, "GetShortFromMB");
  // Without quint8 a byte from 0x80 up could be sign-extended and spoil the other half. FF FD
  // joins to 0xFFFD, which the signed type reads as -3.
  const quint16 high = quint8(block[offset]);
  const quint16 low = quint8(block[offset + 1]);
  return qint16(quint16(high << 8 | low));
}

QByteArray GetColorAsMemoryBlock(quint32 color) {
  QByteArray block(4, '\0');
  // The shift runs 24, 16, 8, 0, so 0x00FF8000 becomes 00 FF 80 00 on any host byte order.
  for (int i = 0; i < 4; ++i) block[i] = char((color >> (24 - 8 * i)) & 0xFF);
  return block;
}

quint32 GetColorFromMB(qint64 offset, const QByteArray& block) {
  requireInside(offset, 4, block, "GetColorFromMB");
  quint32 color = 0;
  for (int i = 0; i < 4; ++i) color = color << 8 | quint8(block[offset + i]);
  return color;
}

quint8 CalculateMBChecksum(const QByteArray& block) {
  quint64 sum = 0;
  for (char byte : block) sum += quint8(byte);
  // A sum of 511 leaves 255 and gives 1. A multiple of 256 makes the inner result 256, which the
  // outer modulo turns into 0.
  return quint8((256 - sum % 256) % 256);
}

QString StringHexByteZTR(qint64 value) {
  // The unsigned cast writes a negative value as its 64-bit two's complement, so -1 gives sixteen
  // F digits.
  QString digits = QString::number(quint64(value), 16).toUpper();
  if (digits.size() == 1) digits.prepend(QLatin1Char('0'));
  return digits;
}

QString MemoryBlockAsHexString(const QByteArray& block) {
  return QString::fromLatin1(block.toHex()).toUpper();
}

QString HexString(const QByteArray& block) { return MemoryBlockAsHexString(block); }

}  // namespace MemoryBlockOperations
