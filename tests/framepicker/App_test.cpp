#include <gtest/gtest.h>

#include "framepicker/App.h"
#include "framepicker/Framepicker.h"
#include "framepicker/OutputControlWindow.h"

TEST(FramepickerApp, StartsWithNoOverlayAndNoControlWindow) {
  EXPECT_EQ(theApp()->myFramepicker, nullptr);
  EXPECT_EQ(theApp()->outputControlWin, nullptr);
  EXPECT_FALSE(theApp()->activeRegister.has_value());
}
