#include "HalvCore.h"

namespace HalvCore {

quint32 DarkenColor(quint32 color, double factor) {
  const auto darken = [factor](quint32 channel) -> quint32 {
    const double value = double(channel) / factor;
    // A factor below 1 would lift a channel past its 8 bits; hold it there.
    if (!(value > 0)) return 0;
    if (value >= 255) return 255;
    return quint32(value);
  };
  const quint32 red = darken((color >> 16) & 0xFF);
  const quint32 green = darken((color >> 8) & 0xFF);
  const quint32 blue = darken(color & 0xFF);
  return (red << 16) | (green << 8) | blue;
}

}  // namespace HalvCore
