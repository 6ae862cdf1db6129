/*
 * Checks in one table that DarkenColor divides red, green and blue separately by a factor, cuts
 * off fractions, stops at 255 and clears the top byte.
 */
#include <gtest/gtest.h>

#include "core/HalvCore.h"

TEST(DarkenColor, DividesEachChannelAndTruncates) {
  struct Case {
    quint32 color;
    double factor;
    quint32 expected;
  };
  // 0x9966CC by 3: 153, 102 and 204 become 51, 34 and 68, which is 0x332244.
  const Case cases[] = {
      {0x3F3F3F, 3, 0x151515},
      {0xFF8000, 3, 0x552A00},  // 128 / 3 = 42.67 gives 42
      {0xFFFFFF, 3, 0x555555},
      {0x020202, 3, 0x000000},
      {0x9966CC, 3, 0x332244},
      {0x7F000000u | 0x9966CC, 3, 0x332244},  // the transparency is dropped: opaque
      {0x123456, 1, 0x123456},
      {0x808080, 0.5, 0xFFFFFF},  // a factor below 1 holds at full
  };
  for (const Case& c : cases)
    EXPECT_EQ(HalvCore::DarkenColor(c.color, c.factor), c.expected) << std::hex << c.color << " / " << c.factor;
}
