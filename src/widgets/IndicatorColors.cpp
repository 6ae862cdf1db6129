#include "IndicatorColors.h"

#include <array>

namespace IndicatorColors {
namespace {
constexpr std::array<QRgb, kLastCode - kFirstCode + 1> kTable{
    0xE3E3E3,  // 0 light grey
    0x000000,  // 1 black
    0xFFFFFF,  // 2 white
    0xA7A7A7,  // 3 grey
    0xFF0000,  // 4 red
    0xFF8000,  // 5 orange
    0xFFFF00,  // 6 yellow
    0x00BB00,  // 7 green
    0x0092D2,  // 8 light blue
    0x0062FF,  // 9 blue
    0xCB006B,  // 10 magenta
};
}  // namespace

std::optional<QRgb> ColorFor(qint64 code) {
  if (code < kFirstCode || code > kLastCode) return std::nullopt;
  return kTable[std::size_t(code - kFirstCode)];
}
}  // namespace IndicatorColors
