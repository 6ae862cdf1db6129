/*
 * Checks the conversion between raw integers and the text a field shows, in both directions, and
 * the limiting of entered values. Tables pin single conversions, including text that is only
 * partly a number and values beyond 64 bits. The last test joins both directions by sending each
 * 16-bit value through DisplayText and back through EntryValue.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <limits>

#include "widgets/NumberFormat.h"

namespace {

struct DisplayCase {
  qint64 raw;
  int places;
  const char* text;
};

// The divisor is 10 times the places, not a power of ten, and zero places means no division: 150
// with 2 places is 150 / 20 = 7.5, and 30 with 3 is 30 / 30 = 1. Results keep at most six
// significant digits.
TEST(NumberFormat, DisplayDividesByTenTimesThePlaces) {
  const DisplayCase cases[] = {
      {-42, 0, "-42"},      {0, 0, "0"},          {250, 0, "250"},     {-32768, 0, "-32768"},
      {123, 1, "12.3"},     {120, 1, "12"},       {-5, 1, "-0.5"},     {20, 1, "2"},
      {32767, 1, "3276.7"}, {-32768, 1, "-3276.8"}, {0, 1, "0"},
      {150, 2, "7.5"},      {3, 2, "0.15"},       {125, 2, "6.25"},    {250, 2, "12.5"},
      {-1, 2, "-0.05"},     {32767, 2, "1638.35"},
      {30, 3, "1"},         {1, 3, "0.0333333"},  {-2, 3, "-0.0666667"},
      {1, 255, "0.000392157"},
  };
  for (const DisplayCase& c : cases)
    EXPECT_EQ(NumberFormat::DisplayText(c.raw, c.places), QString::fromLatin1(c.text))
        << c.raw << " with " << c.places << " places";
}

TEST(NumberFormat, DisplayIgnoresTheUsersLocale) {
  const QLocale saved;
  // German writes a decimal comma, so a conversion that followed the default locale would show
  // 1234,5.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(NumberFormat::DisplayText(12345, 1), QStringLiteral("1234.5"));
  EXPECT_EQ(NumberFormat::EntryValue(QStringLiteral("1234.5"), 1), 12345);
  QLocale::setDefault(saved);
}

struct EntryCase {
  const char* text;
  int places;
  qint64 raw;
};

// The text is multiplied by the same divisor and the fraction dropped: 0.17 with 2 places is 3.4,
// so 3, and -1.25 with 1 place is -12.5, so -12. Reading stops at the first character that does
// not fit a number, which makes "1,5" count as 1.
TEST(NumberFormat, EntryScalesAndTruncatesTowardZero) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  constexpr qint64 kMin = std::numeric_limits<qint64>::min();
  const EntryCase cases[] = {
      {"12.7", 0, 12},    {"-7.9", 0, -7},     {"7.9", 0, 7},      {"12.34", 1, 123},
      {"1.25", 1, 12},    {"-1.25", 1, -12},   {"7.5", 2, 150},    {"0.15", 2, 3},
      {"0.17", 2, 3},     {"", 0, 0},          {"abc", 1, 0},      {"-", 0, 0},
      {".5", 1, 5},       {"5.", 0, 5},        {"  42", 0, 42},    {"+3", 0, 3},
      {"12abc", 0, 12},   {"1,5", 1, 10},      {"2e", 0, 2},       {"2e1", 0, 20},
      {"1.5E-1", 1, 1},
      // Beyond the 64-bit range: saturated, never an undefined conversion.
      {"99999999999999999999", 0, kMax}, {"-99999999999999999999", 1, kMin},
      {"1e400", 0, kMax}, {"-1e400", 2, kMin}, {"1e-400", 1, 0},
  };
  for (const EntryCase& c : cases)
    EXPECT_EQ(NumberFormat::EntryValue(QString::fromLatin1(c.text), c.places), c.raw)
        << '"' << c.text << "\" with " << c.places << " places";
}

TEST(NumberFormat, ClampTestsTheMaximumFirst) {
  EXPECT_EQ(NumberFormat::Clamp(300, 0, 255), 255);
  EXPECT_EQ(NumberFormat::Clamp(-3, 0, 255), 0);
  EXPECT_EQ(NumberFormat::Clamp(17, 0, 255), 17);
  EXPECT_EQ(NumberFormat::Clamp(std::numeric_limits<qint64>::max(), -100, 100), 100);
  // A minimum above the maximum: above the maximum gives it, all else the minimum.
  EXPECT_EQ(NumberFormat::Clamp(60, 50, 10), 10);
  EXPECT_EQ(NumberFormat::Clamp(5, 50, 10), 50);
  EXPECT_EQ(NumberFormat::ClampedEntry(QStringLiteral(""), 0, 10, 200), 10);
  EXPECT_EQ(NumberFormat::ClampedEntry(QStringLiteral("999"), 0, 0, 255), 255);
}

// Every 16-bit value shown with zero, one or two places reads back as itself,
// so leaving a field untouched sends the value it showed.
TEST(NumberFormat, ShownValuesReadBackExactlyUpToTwoPlaces) {
  // Three places would fail: 1 shows as 0.0333333, and 30 times that is 0.999999, which truncates
  // to 0.
  for (int places = 0; places <= 2; ++places)
    for (int raw = -32768; raw <= 32767; ++raw) {
      const QString text = NumberFormat::DisplayText(raw, places);
      ASSERT_EQ(NumberFormat::EntryValue(text, places), raw) << text.toStdString();
      // Counts digits only, not the sign or point; 32767 with 2 places gives 1638.35, which uses
      // all six.
      ASSERT_LE(std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }), 6)
          << text.toStdString();
    }
}

}  // namespace
