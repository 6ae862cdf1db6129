#include <gtest/gtest.h>

#include <cstdio>

#include "AppTestSupport.h"
#include "device/link/KVHID.h"
#include "crash_report/ReportWindowDriver.h"

namespace {

struct SchedulerTest : ::testing::Test {
  RegistryReset reset;
  ListedHidBackend hid;
  ScopedHidBackend useHid{hid};
  QStringList journal;

  std::shared_ptr<RecordingKorvel> add(const QString& label) {
    auto kv = std::make_shared<RecordingKorvel>(label, &journal);
    theApp()->connectedKorvels.append(kv);
    return kv;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) theApp()->USBCommManager();
  }
};

TEST_F(SchedulerTest, SelectedDeviceStepsEveryTickOthersTakeTurns) {
  auto a = add("A");
  add("B");
  add("C");
  theApp()->setSelectedKV(a);
  ticks(6);
  // A's own turn passes empty, so B and C each step every third tick.
  EXPECT_EQ(journal, QStringList({"A", "A", "B", "A", "C", "A", "A", "B", "A", "C"}));
}

TEST_F(SchedulerTest, DevicesWhoseLinkIsOffAreNeverStepped) {
  auto a = add("A");
  auto b = add("B");
  a->commEnabled = false;  // a simulated device, or one that is closing
  theApp()->setSelectedKV(a);
  ticks(4);
  EXPECT_EQ(journal, QStringList({"B", "B"}));
  (void)b;
}

TEST_F(SchedulerTest, FirstIdleTickScansThenEvery500IdleTicks) {
  ticks(1);
  EXPECT_EQ(hid.enumerations, 1);
  ticks(499);
  EXPECT_EQ(hid.enumerations, 1);
  ticks(1);
  EXPECT_EQ(hid.enumerations, 2);
  ticks(500);
  EXPECT_EQ(hid.enumerations, 3);
}

TEST_F(SchedulerTest, QueuedTrafficHoldsOffDiscoveryEvenOnDisabledLinks) {
  auto a = add("A");
  a->commEnabled = false;
  a->messageQueue.append(QByteArray("\x07", 1));
  ticks(1000);
  EXPECT_EQ(hid.enumerations, 0);
  a->messageQueue.clear();
  ticks(1);
  EXPECT_EQ(hid.enumerations, 1);
}

// The firmware update keeps its device's object after a loss, closed. What
// it still holds is no traffic, and the device that comes back on its path
// (the kernel reuses the first free hidraw minor) is a new one.
TEST_F(SchedulerTest, AClosedDeviceHoldsOffNoScanAndLeavesItsPathFree) {
  const HidDeviceInfo info{"/dev/hidraw0", 0, 0, "Kinetis Bootloader", {}, {}};
  hid.devices.push_back(info);
  auto closed = add("A");
  closed->myHID = std::make_shared<KVHID>(info);
  closed->commEnabled = false;
  closed->korvelStatus = Korvel::kStatusClosed;
  closed->messageQueue.append(QByteArray("\x56", 1));
  ticks(1);
  EXPECT_EQ(hid.enumerations, 1);
  ASSERT_EQ(theApp()->connectedKorvels.size(), 2);
  EXPECT_EQ(theApp()->connectedKorvels[1]->myHID->usbProperties()->value("path"), info.path);
}

TEST_F(SchedulerTest, CountdownRunsWhileDiscoveryIsOffAndScansOnceItIsBack) {
  ticks(1);
  theApp()->KVDetectionDisable();
  ticks(5000);
  EXPECT_EQ(hid.enumerations, 1);
  theApp()->KVDetectionEnable();
  ticks(1);
  EXPECT_EQ(hid.enumerations, 2);
}

TEST_F(SchedulerTest, StepThatRemovesTheLastDeviceEndsTheTick) {
  auto a = add("A");
  theApp()->setSelectedKV(a);
  a->onStep = [a] { theApp()->RemoveKorvel(a); };
  ticks(1);
  EXPECT_TRUE(theApp()->connectedKorvels.isEmpty());
  EXPECT_EQ(hid.enumerations, 0);  // the countdown was not reached
  ticks(1);
  EXPECT_EQ(hid.enumerations, 1);
}

TEST_F(SchedulerTest, TurnIndexWrapsWhenTheRegistryShrinks) {
  add("A");
  auto b = add("B");
  auto c = add("C");
  ticks(2);  // turns A, B: the next turn is index 2
  theApp()->RemoveKorvel(c);
  journal.clear();
  ticks(2);
  EXPECT_EQ(journal, QStringList({"A", "B"}));
  (void)b;
}

TEST_F(SchedulerTest, TickIsNotReenteredFromANestedEventLoop) {
  auto a = add("A");
  theApp()->setSelectedKV(a);
  int nested = 0;
  // A modal box inside a step would run the timer's ticks inside this one.
  a->onStep = [&] {
    if (nested++ < 3) theApp()->USBCommManager();
  };
  ticks(1);
  EXPECT_EQ(journal, QStringList({"A"}));
  ticks(1);
  EXPECT_EQ(journal, QStringList({"A", "A"}));
}

TEST(SchedulerDeathTest, ErrorEscapingATickEndsInTheCrashReporter) {
  EXPECT_EXIT(
      {
        // The failing step would fail again at every tick; the ticks stop
        // while the report is open, so the user gets to see it.
        ReportWindowDriver cancel([](BugReporter& window) {
          std::fprintf(stderr, "report shown\n");
          window.CancelButton_Action();
        });
        auto kv = std::make_shared<RecordingKorvel>("A", new QStringList);
        kv->onStep = [] { throw std::runtime_error("link step failed"); };
        theApp()->connectedKorvels.append(kv);
        theApp()->startCommTimer();
        QCoreApplication::exec();
      },
      ::testing::ExitedWithCode(1), "link step failed\n.*report shown");
}

}  // namespace
