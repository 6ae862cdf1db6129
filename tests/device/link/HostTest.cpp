// What the link asks of the rest of the program goes through its host: here
// the recording host writes each call down, and no application, window or
// widget toolkit is in the binary.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "RecordingHost.h"
#include "device/link/Tavi.h"

namespace linktest {
namespace {

class HostCalls : public ::testing::Test {
 protected:
  void SetUp() override { recordingHost().clear(); }
  void TearDown() override { recordingHost().clear(); }
  RecordingHost& host = recordingHost();
};

// Discovery makes the panel first, names the device in the list as it learns
// about it, and builds the panel from the whole description; the cache file
// carries the host's version.
TEST_F(HostCalls, DiscoveryMakesListsAndBuildsThePanel) {
  LogCapture log;
  LinkDriver link(emulator::testing::twoMenuDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, 20000));
  ASSERT_FALSE(host.calls.isEmpty());
  EXPECT_EQ(host.calls.first(), QStringLiteral("MakePanel Loading\u2026"));
  EXPECT_EQ(host.callsOf(QStringLiteral("UpdateKVList")).size(), 1);
  EXPECT_EQ(host.callsOf(QStringLiteral("BuildInterface")), QStringList{"BuildInterface Unit A"});
  EXPECT_FALSE(host.callsOf(QStringLiteral("UpdateKVListItem")).isEmpty());
  EXPECT_TRUE(host.callsOf(QStringLiteral("RemoveKorvel")).isEmpty());

  QFile cache(QDir(link.cacheFolder()).filePath(QStringLiteral("X1_2.1_B.cached.json")));
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  EXPECT_TRUE(cache.readAll().contains("\"app-version\":\"test\""));
}

// Closing takes the device out of the list, switches its items off, lets
// Framepicker go when it edits this device, closes the windows and leaves
// the registry; the device under firmware update tells the engine instead.
TEST_F(HostCalls, CloseInOrder) {
  struct Case {
    const char* name;
    QString updateSerial;
    QString last;
  };
  const Case cases[] = {
      {"registered device", QString(), QStringLiteral("RemoveKorvel Unit B")},
      {"device under update", QStringLiteral("S1"), QStringLiteral("LostCommunication")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clear();
    const auto kv = deviceInState(Korvel::kStateRefresh);
    kv->name = QStringLiteral("Unit B");
    kv->serialNumber = QStringLiteral("s1");
    kv->myTavi = std::make_shared<Tavi>(kv);
    host.activeTavi = kv;
    host.programSerialNumber = c.updateSerial;
    kv->Close(true);
    EXPECT_EQ(host.calls, (QStringList{"RemoveKVListItem Unit B", "EnableToolItem SaveSettings 0",
                                       "EnableToolItem LoadSettings 0", "EnableToolItem ScreenSelectTB 0",
                                       "EnableToolItem Info 0", "EnableMenuItem MI_ShowFramepicker 0",
                                       "EnableMenuItem MI_OpenConsoleWin 0", "QuitSelectionHelperApp",
                                       "SetScreenSelectCaption Show Selection", "CloseWindows Unit B", c.last}));
  }
}

// The firmware engine hears of its acknowledgements and of its device found again.
TEST_F(HostCalls, FirmwareEventsReachTheEngine) {
  struct Case {
    const char* name;
    qint64 state;
    QByteArray message;
    QString programSerial;
    QStringList calls;
    qint64 stateAfter;
  };
  const QByteArray version = bytes({8}) + text("2.1") + text("B") + text("s1") + text("");
  const Case cases[] = {
      {"S-record ack",
       Korvel::kStateFirmware,
       message({85, 7}),
       QString(),
       {"SRecAckReceived Loading\u2026 7"},
       Korvel::kStateFirmware},
      {"go-kernel ack",
       Korvel::kStateFirmware,
       message({87}),
       QString(),
       {"GoKernelAckReceived Loading\u2026"},
       Korvel::kStateFirmware},
      {"version of the device under update",
       Korvel::kStateWaitVersion,
       message(version),
       QStringLiteral("S1"),
       {"TargetReacquired Loading\u2026"},
       Korvel::kStateFirmware},
      {"version of another device",
       Korvel::kStateWaitVersion,
       message(version),
       QStringLiteral("S2"),
       {"UpdateKVListItem Loading\u2026"},
       Korvel::kStateAskMenuCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.clear();
    host.programSerialNumber = c.programSerial;
    const auto kv = deviceInState(c.state);
    kv->ReceiveData(c.message);
    EXPECT_EQ(host.calls, c.calls);
    EXPECT_EQ(kv->commControlState, c.stateAfter);
  }
}

// A bootloader device waits for the engine, then hands itself over.
TEST_F(HostCalls, BootloaderIsHandedToTheEngine) {
  const auto kv = deviceInState(Korvel::kStateNotStarted);
  kv->kboot = true;
  kv->commEnabled = true;
  kv->KVCommControl();
  EXPECT_TRUE(host.calls.isEmpty());
  host.waitsForKBoot = true;
  kv->KVCommControl();
  EXPECT_EQ(host.calls, (QStringList{"KBootReady Loading\u2026", "FirmwareManager Loading\u2026"}));
  EXPECT_EQ(kv->commControlState, Korvel::kStateFirmware);
}

// A control block of the device Framepicker edits is relayed to it as it came.
TEST_F(HostCalls, ControlBlocksOfTheEditedDeviceGoToFramepicker) {
  const QByteArray status = Tavi::MakeControlBlock(Tavi::kKindStatus, QByteArray(13, '\1'));
  for (const bool edited : {true, false}) {
    SCOPED_TRACE(edited ? "edited" : "another device");
    host.clear();
    const auto kv = deviceInState(Korvel::kStateWaitTaviStatus);
    kv->myTavi = std::make_shared<Tavi>(kv);
    if (edited) host.activeTavi = kv;
    kv->ReceiveData(message(bytes({Tavi::kCommandFromDevice}) + status));
    EXPECT_EQ(host.callsOf(QStringLiteral("SendTaviMsg")),
              edited ? QStringList{"SendTaviMsg " + QString::fromLatin1(status.toHex()) + " 0"} : QStringList{});
    EXPECT_EQ(kv->myTavi->cropLeft, 0x0101);
  }
}

}  // namespace
}  // namespace linktest
