#pragma once
#include <QByteArray>
#include <QString>

// Wire rules for byte blocks shared by the device link, the firmware loader and
// both ends of the Framepicker link: 16-bit values big-endian in two's
// complement, texts as one byte a character plus one zero byte, hex text upper
// case without separators. Every function returns a new block and leaves its
// input alone.
namespace MemoryBlockOperations {

// Exactly count bytes from offset on; bytes past the source's end are 0, so a
// slice never reads outside its source. A negative offset or count reads nothing.
QByteArray GetMemoryBlockPiece(const QByteArray& source, qint64 offset, qint64 count);
// One byte holding value modulo 256.
QByteArray GetByteAsMemoryBlock(qint64 value);
// A text as a device holds it: each character as the single byte of its code
// (the same rule as texts received, where each byte is the character of that
// code), "?" for a character that has no single byte.
QByteArray StringToBytes(const QString& text);
// True when every character of the text has a single byte, so StringToBytes
// sends it unchanged.
bool IsSingleByteText(const QString& text);
// StringToBytes of the text followed by one zero byte.
QByteArray StringToCStringAsMemoryBlock(const QString& text);
// Two bytes, high first, of value's 16-bit two's complement form (-3 gives FF FD).
QByteArray GetShortAsMemoryBlock(qint64 value);
// The signed 16-bit value of block[offset], block[offset + 1], high byte first.
// Throws OutOfBoundsException when either byte lies outside the block.
qint16 GetShortFromMB(qint64 offset, const QByteArray& block);
// A colour 0xTTRRGGBB (TT transparency, 00 opaque) as four bytes TT RR GG BB.
QByteArray GetColorAsMemoryBlock(quint32 color);
// The inverse of GetColorAsMemoryBlock, read at offset. Throws
// OutOfBoundsException when the four bytes are not all inside the block.
quint32 GetColorFromMB(qint64 offset, const QByteArray& block);
// The byte that makes the block's bytes plus itself sum to 0 modulo 256.
quint8 CalculateMBChecksum(const QByteArray& block);
// Two upper-case hex digits per byte, in block order.
QString MemoryBlockAsHexString(const QByteArray& block);
QString HexString(const QByteArray& block);
// Upper-case hex digits of value, at least two (5 gives "05", 256 gives "100").
QString StringHexByteZTR(qint64 value);

}  // namespace MemoryBlockOperations
