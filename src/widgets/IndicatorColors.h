#pragma once
#include <QRgb>
#include <QtGlobal>
#include <optional>

// The indicator colour table: the colour codes 0 to 10 that devices use for a
// state light. The colour box shows a control's value through it, the action
// button a code taken from its value list. A code outside the table has no
// entry: the widget keeps the colour it showed last.
namespace IndicatorColors {
inline constexpr qint64 kFirstCode = 0;
inline constexpr qint64 kLastCode = 10;

// The 24-bit RGB colour of code, or nothing when the table has no such code.
std::optional<QRgb> ColorFor(qint64 code);
}  // namespace IndicatorColors
