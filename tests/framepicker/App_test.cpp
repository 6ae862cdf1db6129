/*
 * Checks the app object before an overlay exists: the overlay and control window pointers are
 * null, no register is active, and activating or deactivating only writes a log line without
 * creating the overlay.
 */
#include <gtest/gtest.h>

#include "framepicker/App.h"
#include "framepicker/Framepicker.h"
#include "framepicker/OutputControlWindow.h"
#include "support/LogCapture.h"

TEST(FramepickerApp, StartsWithNoOverlayAndNoControlWindow) {
  EXPECT_EQ(theApp()->myFramepicker, nullptr);
  EXPECT_EQ(theApp()->outputControlWin, nullptr);
  EXPECT_FALSE(theApp()->activeRegister.has_value());
}

TEST(FramepickerApp, ActivationBeforeTheOverlayOnlyLogs) {
  LogCapture log;
  theApp()->Event_Activate();
  theApp()->Event_Deactivate();
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Activated")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Deactivated")));
  EXPECT_EQ(theApp()->myFramepicker, nullptr);
}
