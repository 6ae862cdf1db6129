// Screen-selection state: the blocks it sends, the status it takes in, what
// it forwards to Framepicker, and the poll of Framepicker's socket.
#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QUuid>

#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "device/link/Tavi.h"
#include "selection_link/ControlScreenSelectionInd.h"
#include "selection_link/FramepickerIPC.h"

namespace linktest {
namespace {

class CountingIndicator : public ControlScreenSelectionInd {
 public:
  void SpecialUpdateDisplay() override { ++redraws; }
  int redraws = 0;
};

// A connected pair of local sockets: `client` is what the program holds,
// `peer` the other end.
class SocketPair {
 public:
  SocketPair() {
    server.listen(QStringLiteral("korvel-link-test-") + QUuid::createUuid().toString(QUuid::Id128));
    client.connectToServer(server.fullServerName());
    server.waitForNewConnection(5000);
    peer = server.nextPendingConnection();
    client.waitForConnected(5000);
  }
  QByteArray readAtPeer() {
    peer->waitForReadyRead(5000);
    return peer->readAll();
  }
  void writeFromPeer(const QByteArray& bytes) {
    peer->write(bytes);
    peer->flush();
    client.waitForReadyRead(5000);
  }

  QLocalServer server;
  QLocalSocket client;
  QLocalSocket* peer = nullptr;
};

QByteArray statusBlock(int left, int aspect) {
  QByteArray data = bytes({0, left, 7, 0x75, 0, 20, 4, 0x23, aspect, 7, 0x80, 4, 0x38, 0, 3});
  return Tavi::MakeControlBlock(Tavi::kKindStatus, data);
}

class TaviTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FramepickerIPC::activeTavi.reset();
    FramepickerIPC::Talk = nullptr;
    FramepickerIPC::Listen = nullptr;
  }
};

TEST_F(TaviTest, SendSelectionQueuesAControlBlock) {
  LogCapture log;
  const auto kv = std::make_shared<Korvel>();
  Tavi tavi(kv);
  tavi.SendSelection(10, 1909, 20, 1059, 2);
  ASSERT_EQ(kv->userSetControlQueue.size(), 1);
  EXPECT_EQ(kv->userSetControlQueue[0].toHex(' ').toUpper(), QByteArray("40 0E 01 01 00 00 0A 07 75 00 14 04 23 02 2D"));
  EXPECT_EQ(log.lines, QStringList{"DBUG: Put in queue."});
  tavi.SendSelection(-3, 0, 0, 0, 258);
  EXPECT_EQ(kv->userSetControlQueue[1].mid(5, 2), bytes({0xFF, 0xFD}));
  EXPECT_EQ(kv->userSetControlQueue[1].at(13), 2);
}

TEST_F(TaviTest, StatusRequestGoesOnTheSendQueue) {
  const auto kv = std::make_shared<Korvel>();
  kv->SendTaviSelectionReq();
  ASSERT_EQ(kv->messageQueue.size(), 1);
  EXPECT_EQ(kv->messageQueue[0].toHex(' ').toUpper(), QByteArray("40 05 01 01 01 F8"));
}

TEST_F(TaviTest, IndicatorRedrawsOnlyForAChangedStatus) {
  LogCapture log;
  const auto kv = std::make_shared<Korvel>();
  Tavi tavi(kv);
  CountingIndicator indicator;
  tavi.setMyControlScreenSelectionInd(&indicator);
  tavi.ReceiveControlBlock(statusBlock(10, 2));
  tavi.ReceiveControlBlock(statusBlock(10, 2));
  EXPECT_EQ(indicator.redraws, 1);
  EXPECT_EQ(tavi.cropLeft, 10);
  EXPECT_EQ(tavi.cropRight, 1909);
  EXPECT_EQ(tavi.aspect, 2);
  tavi.ReceiveControlBlock(statusBlock(11, 2));
  EXPECT_EQ(indicator.redraws, 2);
  EXPECT_EQ(tavi.cropLeft, 11);
  EXPECT_EQ(tavi.lastSelectionCB, statusBlock(11, 2));
  EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(TaviTest, WithoutIndicatorTheStatusIsStillKept) {
  const auto kv = std::make_shared<Korvel>();
  Tavi tavi(kv);
  tavi.ReceiveControlBlock(statusBlock(10, 0));
  EXPECT_EQ(tavi.lastSelectionCB, statusBlock(10, 0));
  EXPECT_EQ(tavi.screenHeight, 1080);
}

// A status block too short for its fields is not stored and nothing past it is read.
TEST_F(TaviTest, ShortStatusIsForwardedButNotStored) {
  LogCapture log;
  SocketPair sockets;
  FramepickerIPC::Talk = &sockets.client;
  const auto kv = std::make_shared<Korvel>();
  kv->serialNumber = QStringLiteral("S1");
  FramepickerIPC::activeTavi = kv;
  Tavi tavi(kv);
  const QByteArray shortStatus = Tavi::MakeControlBlock(Tavi::kKindStatus, bytes({0, 10, 7, 0x75}));
  tavi.ReceiveControlBlock(shortStatus);
  EXPECT_EQ(sockets.readAtPeer(), shortStatus);
  EXPECT_EQ(tavi.cropLeft, 0);
  EXPECT_TRUE(tavi.lastSelectionCB.isEmpty());
  EXPECT_EQ(log.lines, QStringList{"_ERR: Tavi.ReceiveControlBlock(): Selection status too short: 9 bytes"});
}

// Framepicker sees every block of the device it edits, matched by serial number.
TEST_F(TaviTest, BlocksOfTheActiveDeviceAreForwarded) {
  LogCapture log;
  SocketPair sockets;
  FramepickerIPC::Talk = &sockets.client;
  const auto active = std::make_shared<Korvel>();
  active->serialNumber = QStringLiteral("S1");
  FramepickerIPC::activeTavi = active;
  const auto sameUnit = std::make_shared<Korvel>();
  sameUnit->serialNumber = QStringLiteral("S1");
  Tavi tavi(sameUnit);

  const QByteArray quit = Tavi::MakeControlBlock(Tavi::kKindQuit, QByteArray());
  tavi.ReceiveControlBlock(quit);
  EXPECT_EQ(sockets.readAtPeer(), quit);
  EXPECT_TRUE(log.lines.isEmpty());

  const QByteArray unknown = Tavi::MakeControlBlock(7, QByteArray());
  tavi.ReceiveControlBlock(unknown);
  EXPECT_EQ(sockets.readAtPeer(), unknown);
  EXPECT_EQ(log.lines, QStringList{"_ERR: Unknown IPC Message from Korvel Control"});

  // another device's blocks stay here
  const auto other = std::make_shared<Korvel>();
  other->serialNumber = QStringLiteral("S2");
  Tavi otherTavi(other);
  otherTavi.ReceiveControlBlock(statusBlock(1, 0));
  sockets.peer->waitForReadyRead(50);
  EXPECT_EQ(sockets.peer->bytesAvailable(), 0);
}

// The active device's blocks arrive several times a second; Framepicker's
// absence is logged once each time it goes missing.
TEST_F(TaviTest, AMissingFramepickerIsLoggedOncePerAbsence) {
  LogCapture log;
  const auto active = std::make_shared<Korvel>();
  active->serialNumber = QStringLiteral("S1");
  FramepickerIPC::activeTavi = active;
  Tavi tavi(active);
  const QByteArray status = statusBlock(1, 0);
  const QString missing = QStringLiteral("_ERR: Tavi.ReceiveControlBlock(): Framepicker is not connected");

  for (int i = 0; i < 3; ++i) tavi.ReceiveControlBlock(status);
  EXPECT_EQ(log.lines, QStringList{missing});
  {
    SocketPair sockets;
    FramepickerIPC::Talk = &sockets.client;
    tavi.ReceiveControlBlock(status);
    EXPECT_EQ(sockets.readAtPeer(), status);
    FramepickerIPC::Talk = nullptr;
  }
  for (int i = 0; i < 3; ++i) tavi.ReceiveControlBlock(status);
  EXPECT_EQ(log.lines, (QStringList{missing, missing}));
}

// Only a tick in state 21 reads Framepicker's socket, right after its refresh request.
TEST_F(TaviTest, FramepickerSocketIsPolledInSteadyRefreshOnly) {
  LogCapture log;
  LinkDriver link(fullDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateWaitRefresh, 20000));
  FramepickerIPC::activeTavi = link.kv;
  SocketPair sockets;
  FramepickerIPC::Listen = &sockets.client;
  const QByteArray fullScreen = bytes({5, 1, 1, 3, 0xF6});
  sockets.writeFromPeer(fullScreen);

  // waiting for the refresh reply (22), then the status query and its wait (23, 24)
  ASSERT_TRUE(link.runUntil([&] { return link.kv->commControlState == Korvel::kStateRefresh; }, 500));
  EXPECT_EQ(sockets.client.bytesAvailable(), fullScreen.size());
  EXPECT_TRUE(link.kv->userSetControlQueue.isEmpty());

  link.runUntil([&] { return link.kv->commControlState != Korvel::kStateRefresh; }, 50);
  EXPECT_EQ(link.kv->commControlState, Korvel::kStateWaitRefresh);
  EXPECT_EQ(sockets.client.bytesAvailable(), 0);
  ASSERT_EQ(link.kv->userSetControlQueue.size(), 1);
  EXPECT_EQ(link.kv->userSetControlQueue[0], bytes({64}) + fullScreen);

  // the selection goes out after the refresh reply, and the device's echo
  // (a status block) brings the link back to the refresh
  const emulator::Time from = link.tick;
  ASSERT_TRUE(link.runUntilState(Korvel::kStateWaitUserChange, 200));
  const auto frames = link.sentSince(from);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(hex(body(frames.back().frame)), "40 05 01 01 03 F6");
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, 200));
}

}  // namespace
}  // namespace linktest
