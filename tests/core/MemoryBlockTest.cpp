/*
 * Checks the conversions between values and raw bytes: slices of a block, single bytes, texts,
 * signed shorts, colours, checksums and hex text. Most tests are tables of inputs and exact bytes,
 * and shorts and colours are also converted back to show that nothing is lost. Slicing pads what
 * is missing with zeros, whereas reading a short or a colour outside the block raises
 * OutOfBoundsException.
 */
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/MemoryBlockOperations.h"

namespace {
using namespace MemoryBlockOperations;

// Takes ints so that values above 127 can be listed without a cast; each is cut to one byte.
QByteArray bytes(std::initializer_list<int> values) {
  QByteArray block;
  for (int v : values) block.append(char(v));
  return block;
}

TEST(MemoryBlock, PieceIsAlwaysCountBytesPaddedWithZeros) {
  const QByteArray source = bytes({1, 2, 3, 4});
  struct Case {
    qint64 offset, count;
    QByteArray result;
  };
  // Offset 2, count 5 finds only 3 and 4 and adds three zeros. A negative offset gives nothing but
  // zeros: -2 with count 3 would touch the byte at 0, yet its value 1 does not appear. A negative
  // count gives an empty block.
  const Case cases[] = {
      {0, 4, bytes({1, 2, 3, 4})},  {2, 5, bytes({3, 4, 0, 0, 0})}, {9, 3, bytes({0, 0, 0})},
      {0, 0, QByteArray()},         {1, 2, bytes({2, 3})},          {4, 1, bytes({0})},
      {-2, 3, bytes({0, 0, 0})},    {0, -1, QByteArray()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetMemoryBlockPiece(source, c.offset, c.count), c.result) << c.offset << "+" << c.count;
  EXPECT_EQ(GetMemoryBlockPiece(QByteArray(), 0, 2), bytes({0, 0}));
}

TEST(MemoryBlock, SingleBytesAndTexts) {
  EXPECT_EQ(GetByteAsMemoryBlock(0xAB), bytes({0xAB}));
  // Only the low eight bits are kept: 300 - 256 = 44.
  EXPECT_EQ(GetByteAsMemoryBlock(300), bytes({44}));
  EXPECT_EQ(GetByteAsMemoryBlock(-1), bytes({0xFF}));

}

TEST(MemoryBlock, TextsTravelAsOneByteACharacter) {
  struct Case {
    const char* what;
    QString text;
    QByteArray block;
    bool singleBytes;
  };
  // Characters up to U+00FF become the byte of the same number, and each one beyond becomes a
  // single question mark, 3F. The note outside the basic plane takes two UTF-16 units but still
  // gives one 3F. A zero byte ends the block, even for an empty text.
  const Case cases[] = {
      {"empty", QString(), bytes({0}), true},
      {"ASCII", QStringLiteral("AB"), bytes({0x41, 0x42, 0}), true},
      {"accented", QStringLiteral("B\u00fchne S\u00fcd"),
       bytes({0x42, 0xFC, 0x68, 0x6E, 0x65, 0x20, 0x53, 0xFC, 0x64, 0}), true},
      {"every single byte", QStringLiteral("\u0001\u007f\u0080\u00ff"), bytes({0x01, 0x7F, 0x80, 0xFF, 0}), true},
      {"euro sign", QStringLiteral("5\u20ac"), bytes({0x35, 0x3F, 0}), false},
      {"outside the basic plane", QStringLiteral("a\U0001F3B5b"), bytes({0x61, 0x3F, 0x62, 0}), false},
      {"lone surrogate", QString(QChar(0xD800)) + QLatin1Char('x'), bytes({0x3F, 0x78, 0}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StringToCStringAsMemoryBlock(c.text), c.block) << c.what;
    // StringToBytes gives the same bytes without the closing zero, hence one byte less.
    EXPECT_EQ(StringToBytes(c.text), c.block.left(c.block.size() - 1)) << c.what;
    EXPECT_EQ(IsSingleByteText(c.text), c.singleBytes) << c.what;
  }
}

TEST(MemoryBlock, ShortsAreBigEndianTwosComplement) {
  struct Case {
    qint64 value;
    QByteArray wire;
  };
  // The high byte comes first: 300 is 0x012C, so 01 2C. Negative values wrap at 65536: -3 becomes
  // 65533, which is FF FD.
  const Case cases[] = {
      {300, bytes({0x01, 0x2C})},    {-1, bytes({0xFF, 0xFF})},     {-2, bytes({0xFF, 0xFE})},
      {-3, bytes({0xFF, 0xFD})},     {-256, bytes({0xFF, 0x00})},   {-32768, bytes({0x80, 0x00})},
      {32767, bytes({0x7F, 0xFF})},  {0, bytes({0x00, 0x00})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetShortAsMemoryBlock(c.value), c.wire) << c.value;
    EXPECT_EQ(GetShortFromMB(0, c.wire), c.value) << c.value;
  }
  // Covers the whole 16-bit range; ASSERT_EQ stops at the first mismatch instead of reporting
  // thousands.
  for (int value = -32768; value <= 32767; ++value)
    ASSERT_EQ(GetShortFromMB(0, GetShortAsMemoryBlock(value)), value);
  EXPECT_EQ(GetShortFromMB(2, bytes({9, 9, 0x01, 0x2C})), 300);
}

TEST(MemoryBlock, ShortReadOutsideTheBlockRaises) {
  EXPECT_THROW(GetShortFromMB(0, bytes({1})), OutOfBoundsException);
  // The block has a byte at 3 but none at 4, so half a short is not enough.
  EXPECT_THROW(GetShortFromMB(3, bytes({1, 2, 3, 4})), OutOfBoundsException);
  EXPECT_THROW(GetShortFromMB(-1, bytes({1, 2})), OutOfBoundsException);
}

TEST(MemoryBlock, ColourIsTransparencyRedGreenBlue) {
  EXPECT_EQ(GetColorAsMemoryBlock(0x003F3F3F), bytes({0x00, 0x3F, 0x3F, 0x3F}));
  EXPECT_EQ(GetColorAsMemoryBlock(0x80FF8000), bytes({0x80, 0xFF, 0x80, 0x00}));
  // The extra leading byte makes the read start at offset 1, which shows that the offset is
  // honoured.
  for (quint32 colour : {0x003F3F3Fu, 0x80FF8000u, 0xFFFFFFFFu, 0u})
    EXPECT_EQ(GetColorFromMB(1, bytes({7}) + GetColorAsMemoryBlock(colour)), colour);
  EXPECT_THROW(GetColorFromMB(1, bytes({0, 1, 2, 3})), OutOfBoundsException);
}

// The checksum is what is missing to the next multiple of 256: 03 + 01 = 4, and 256 - 4 = 252 =
// FC. For 1000 bytes of FF the sum 255000 leaves 24, and 256 - 24 = 232 = E8. A sum that is
// already a multiple gives 0.
TEST(MemoryBlock, ChecksumMakesTheBlockSumToZero) {
  struct Case {
    QByteArray block;
    int checksum;
  };
  const Case cases[] = {
      {bytes({0x03, 0x01}), 0xFC}, {bytes({0x01}), 0xFF}, {bytes({0x80, 0x80}), 0x00},
      {QByteArray(), 0x00},        {QByteArray(1000, char(0xFF)), 0xE8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CalculateMBChecksum(c.block), c.checksum);
    EXPECT_EQ(CalculateMBChecksum(c.block + char(c.checksum)), 0);
  }
}

TEST(MemoryBlock, HexTextIsTwoUpperCaseDigitsPerByte) {
  struct Case {
    QByteArray block;
    const char* hex;
  };
  const Case cases[] = {
      {bytes({0x0A, 0xFF, 0x00}), "0AFF00"},
      {QByteArray(), ""},
      {StringToCStringAsMemoryBlock(QStringLiteral("AB")), "414200"},
      {bytes({0xab, 0xcd, 0x01}), "ABCD01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemoryBlockAsHexString(c.block), QString::fromLatin1(c.hex));
    EXPECT_EQ(HexString(c.block), QString::fromLatin1(c.hex));
    EXPECT_EQ(MemoryBlockAsHexString(c.block).size(), 2 * c.block.size());
  }
  struct ByteCase {
    qint64 value;
    const char* hex;
  };
  // Two digits are a minimum, not a limit: 5 is padded to "05", but 256 keeps its three digits.
  for (const ByteCase& c : {ByteCase{0, "00"}, ByteCase{5, "05"}, ByteCase{171, "AB"},
                            ByteCase{255, "FF"}, ByteCase{256, "100"}, ByteCase{0xBEEF, "BEEF"}})
    EXPECT_EQ(StringHexByteZTR(c.value), QString::fromLatin1(c.hex)) << c.value;
}
}  // namespace
