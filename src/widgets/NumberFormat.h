#pragma once
#include <QString>
#include <QtGlobal>

// The numbers of the numeric widgets: a device value is a raw integer, shown
// divided by ten times the control's decimal places (one place divides by 10,
// two by 20, three by 30: the devices count that way) and read back the same
// way. Text is always read and written with a point as the decimal separator,
// whatever the user's locale.
namespace NumberFormat {

// The text a number field shows for a raw value: plain decimal, no exponent,
// no trailing zeros or bare point, "0." before fractions. One or two places
// are exact; with more places the quotient keeps kSignificantDigits digits
// (never fewer than its integer part).
inline constexpr int kSignificantDigits = 6;
QString DisplayText(qint64 raw, int decimalPlaces);

// The number at the start of a text: optional blanks, optional sign, digits
// with an optional point, optional exponent; reading stops at the first
// character that cannot continue the number. A text that does not begin with
// a number reads as 0. Too large a number reads as an infinity of its sign.
double ReadNumber(const QString& text);

// The raw value a typed text stands for before the range limit: the number
// times ten times the decimal places, truncated toward zero. A value beyond
// the 64-bit range saturates to the nearer end, so it is never an undefined
// conversion and still limits to the control's maximum or minimum.
qint64 EntryValue(const QString& text, int decimalPlaces);

// Limits a value to a control's range; the maximum is tested first, so with
// a minimum above the maximum every value above the maximum gives the maximum
// and every other value the minimum.
qint64 Clamp(qint64 value, qint64 minimum, qint64 maximum);

// EntryValue limited to the range.
inline qint64 ClampedEntry(const QString& text, int decimalPlaces, qint64 minimum,
                           qint64 maximum) {
  return Clamp(EntryValue(text, decimalPlaces), minimum, maximum);
}

// A double truncated toward zero into the 64-bit range (NaN gives 0).
qint64 SaturatingTruncate(double value);

}  // namespace NumberFormat
