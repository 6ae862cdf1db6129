/*
 * Pins down the small value helpers with tables of inputs and results: bit tests, text to truth
 * value, splitting into bytes, an upper bound and cutting text into runs. The helpers are called
 * directly and the tests share no fixture. One test compares two routes to the same two bytes,
 * WriteDouble and the memory block form, so a change to either has to keep them in step.
 */
#include <gtest/gtest.h>

#include "core/HalvCore.h"
#include "core/MemoryBlockOperations.h"
#include "platform/Paths.h"

namespace {
using HalvCore::AlphaNumChunk;

// Five is binary 101, so bits 1 and 3 are set and bit 2 is not; 0x20 is bit 6. Positions 0, 64 and
// 65 read as clear, even bit 64 of -1, so the highest position that can report a set bit here is
// 63.
TEST(BitCheck, CountsBitsFromOneAtTheLeastSignificant) {
  struct Case {
    qint64 value, bit;
    bool set;
  };
  const Case cases[] = {
      {5, 1, true},   {5, 2, false},  {5, 3, true},   {0, 1, false},   {0, 8, false},
      {-1, 10, true}, {-1, 63, true}, {-1, 64, false}, {0x20, 6, true}, {0x20, 5, false},
      {1, 0, false},  {1, 65, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HalvCore::BitCheck(c.value, c.bit), c.set) << c.value << " bit " << c.bit;
}

// Just one form of padding is accepted: a blank in front. A blank behind, a leading zero or the
// word "true" all give false.
TEST(BoolStr, TrueOnlyForOneWithOrWithoutALeadingBlank) {
  struct Case {
    const char* text;
    bool result;
  };
  for (const Case& c : {Case{"1", true}, Case{" 1", true}, Case{"0", false}, Case{"true", false},
                        Case{"01", false}, Case{"1 ", false}, Case{"", false}})
    EXPECT_EQ(HalvCore::BoolStr(QString::fromLatin1(c.text)), c.result) << '"' << c.text << '"';
}

// The second argument picks the byte: 0 the high one, 1 the low one, and 2 gives 0. For example
// 300 = 1 * 256 + 44 gives 1 and 44, and -257 is FEFF in sixteen bits and gives 254 and 255. 65535
// and -1 share the same sixteen bits and so the same bytes.
TEST(WriteDouble, GivesTheHighAndLowByteOfTheSixteenBitForm) {
  struct Case {
    qint64 value;
    int high, low;
  };
  const Case cases[] = {
      {0, 0, 0},         {255, 0, 255},     {256, 1, 0},       {300, 1, 44},
      {-1, 255, 255},    {-255, 255, 1},    {-256, 255, 0},    {-257, 254, 255},
      {-512, 254, 0},    {-32768, 128, 0},  {32767, 127, 255}, {65535, 255, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HalvCore::WriteDouble(c.value, 0), c.high) << c.value;
    EXPECT_EQ(HalvCore::WriteDouble(c.value, 1), c.low) << c.value;
    EXPECT_EQ(HalvCore::WriteDouble(c.value, 2), 0) << c.value;
  }
}

TEST(WriteDouble, MatchesTheWireFormOfEveryShort) {
  for (int value = -32768; value <= 32767; ++value) {
    const QByteArray wire = MemoryBlockOperations::GetShortAsMemoryBlock(value);
    // The high byte comes first in the block. The cast is needed because char may be signed, which
    // would turn 255 into -1. ASSERT stops at the first mismatch instead of reporting thousands.
    ASSERT_EQ(HalvCore::WriteDouble(value, 0), quint8(wire[0])) << value;
    ASSERT_EQ(HalvCore::WriteDouble(value, 1), quint8(wire[1])) << value;
  }
}

// Values under the limit pass unchanged, negative ones too, so a caller that needs a lower bound
// has to apply it separately.
TEST(ConstrainTo, IsAnUpperBoundOnly) {
  struct Case {
    qint64 value, limit, result;
  };
  for (const Case& c : {Case{300, 255, 255}, Case{255, 255, 255}, Case{12, 15, 12},
                        Case{-5, 15, -5}})
    EXPECT_EQ(HalvCore::ConstrainTo(c.value, c.limit), c.result);
}

// A digit run becomes a double and the rest stays text. Leading zeros are lost, so "007" gives 7.
// Signs and decimal points belong to the text: "X-2" gives "X-" and a positive 2, and "1.5" gives
// 1, "." and 5.
TEST(AsAlphaNumChunks, CutsTextIntoDigitAndOtherRuns) {
  struct Case {
    QString text;
    QList<AlphaNumChunk> chunks;
  };
  const Case cases[] = {
      {QStringLiteral("Unit12b"), {QStringLiteral("Unit"), 12.0, QStringLiteral("b")}},
      {QStringLiteral("007"), {7.0}},
      {QStringLiteral("3a"), {3.0, QStringLiteral("a")}},
      {QStringLiteral("10a10"), {10.0, QStringLiteral("a"), 10.0}},
      {QStringLiteral("no digits here"), {QStringLiteral("no digits here")}},
      {QString(), {}},
      // Digits of other scripts are not digits here.
      {QStringLiteral("X\u0663"), {QStringLiteral("X\u0663")}},
      {QStringLiteral("X-2 v1.5"),
       {QStringLiteral("X-"), 2.0, QStringLiteral(" v"), 1.0, QStringLiteral("."), 5.0}},
  };
  for (const Case& c : cases) EXPECT_EQ(HalvCore::AsAlphaNumChunks(c.text), c.chunks) << c.text.toStdString();
}

TEST(AsAlphaNumChunks, LongDigitRunsStillGiveANumber) {
  // Four hundred nines are beyond the largest double, about 1.8e308. Just the kind of the chunk is
  // checked, not its value.
  const auto chunks = HalvCore::AsAlphaNumChunks(QString(400, QLatin1Char('9')));
  ASSERT_EQ(chunks.size(), 1);
  EXPECT_TRUE(std::holds_alternative<double>(chunks[0]));
}

TEST(GetAppResourceFolder, IsTheProgramsResourceFolder) {
  EXPECT_EQ(HalvCore::GetAppResourceFolder(), Paths::resourceFolder());
  EXPECT_FALSE(HalvCore::GetAppResourceFolder().isEmpty());
}
}  // namespace
