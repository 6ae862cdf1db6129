#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "platform/MsTimer.h"

TEST(FakeClock, FiresRepeatingAndSingleShotTimersInTimeOrder) {
  FakeClock clock;
  std::vector<QString> fired;
  auto tick = MsTimer::create();
  auto once = MsTimer::create();
  tick->setCallback([&] { fired.push_back(QStringLiteral("tick@%1").arg(clock.now())); });
  once->setCallback([&] { fired.push_back(QStringLiteral("once@%1").arg(clock.now())); });
  tick->start(2, true);
  once->start(5, false);
  clock.advance(6);
  EXPECT_EQ(fired, (std::vector<QString>{"tick@2", "tick@4", "once@5", "tick@6"}));
  EXPECT_FALSE(once->isActive());
  EXPECT_TRUE(tick->isActive());
}

TEST(FakeClock, CallbackMayStopOrRestartTimers) {
  FakeClock clock;
  int count = 0;
  auto timer = MsTimer::create();
  timer->setCallback([&] {
    if (++count == 3) timer->stop();
  });
  timer->start(1, true);
  clock.advance(100);
  EXPECT_EQ(count, 3);

  // A timer destroyed inside another's callback is never fired afterwards.
  auto victim = MsTimer::create();
  int victimFired = 0;
  victim->setCallback([&] { ++victimFired; });
  auto killer = MsTimer::create();
  killer->setCallback([&] { victim.reset(); });
  killer->start(1, false);
  victim->start(2, false);
  clock.advance(5);
  EXPECT_EQ(victimFired, 0);
}
