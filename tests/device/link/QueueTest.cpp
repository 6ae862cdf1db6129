// The byte level: set-control blocks, the send queue with its pause block and
// its limits, the readers of received fields, the checksum.
#include <gtest/gtest.h>

#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "RecordingHost.h"
#include "device/link/KVHID.h"

namespace linktest {
namespace {

QByteArray zeros(int n) { return QByteArray(n, '\0'); }

TEST(SetControl, ValueBlockIsFortyBytes) {
  const auto kv = std::make_shared<Korvel>();
  kv->SetControl(12, -1, std::nullopt, 0);
  kv->SetControl(3, 300, QStringLiteral("ignored"), 6);
  ASSERT_EQ(kv->userSetControlQueue.size(), 2);
  EXPECT_EQ(kv->userSetControlQueue[0], bytes({0x1A, 0x0C, 0xFF, 0xFF, 0x00}) + zeros(35));
  // a value takes precedence over a text
  EXPECT_EQ(kv->userSetControlQueue[1], bytes({0x1A, 0x03, 0x01, 0x2C, 0x06}) + zeros(35));
}

TEST(SetControl, StringBlockAndItsLimit) {
  LogCapture log;
  const auto kv = std::make_shared<Korvel>();
  kv->SetControl(7, std::nullopt, QStringLiteral("AB"), 0);
  kv->SetControl(7, std::nullopt, QString(37, u'x'), 0);
  kv->SetControl(7, std::nullopt, QString(38, u'x'), 0);
  kv->SetControl(7, std::nullopt, std::nullopt, 0);
  ASSERT_EQ(kv->userSetControlQueue.size(), 2);
  EXPECT_EQ(kv->userSetControlQueue[0], bytes({0x1D, 0x07, 0x41, 0x42}) + zeros(36));
  EXPECT_EQ(kv->userSetControlQueue[1], bytes({0x1D, 0x07}) + QByteArray(37, 'x') + zeros(1));
  EXPECT_EQ(log.lines, (QStringList{"_ERR: SetControl() Text too long for Control #: 7 (38 bytes)",
                                    "_ERR: SetControl() No valid value or valueString."}));
}

TEST(SendKVMsg, TakesTheFirstNBytesPaddedWithZeros) {
  const auto kv = std::make_shared<Korvel>();
  kv->SendKVMsg(2, bytes({0x80, 0x40}) + zeros(38));
  kv->SendKVMsg(5, bytes({1, 2, 3}));
  kv->SendKVMsg(0, bytes({9, 9, 9}));
  ASSERT_EQ(kv->messageQueue.size(), 3);
  EXPECT_EQ(kv->messageQueue[0], bytes({0x80, 0x40}));
  EXPECT_EQ(kv->messageQueue[1], bytes({1, 2, 3, 0, 0}));
  EXPECT_EQ(kv->messageQueue[2], bytes({9, 9, 9}));
  EXPECT_EQ(kv->commCountOut, 3);
}

TEST(Rename, QueuesTheNameAndWaitsForItsAcknowledgement) {
  LogCapture log;
  const auto kv = std::make_shared<Korvel>();
  kv->commControlState = Korvel::kStateRefresh;
  kv->Rename(QStringLiteral("Unit B"));
  EXPECT_EQ(kv->commControlState, Korvel::kStateWaitRenameHeader);
  ASSERT_EQ(kv->messageQueue.size(), 1);
  EXPECT_EQ(kv->messageQueue[0], bytes({9}) + QByteArray("Unit B") + zeros(1));

  kv->commControlState = Korvel::kStateRefresh;
  kv->Rename(QString(39, u'n'));
  EXPECT_EQ(kv->commControlState, Korvel::kStateRefresh);
  EXPECT_EQ(kv->messageQueue.size(), 1);
  EXPECT_EQ(log.lines, QStringList{"_ERR: Rename() Name too long: 39 bytes"});
}

TEST(UserQueue, PopMovesOneBlockAndClearEmptiesIt) {
  const auto kv = std::make_shared<Korvel>();
  kv->userSetControlQueue = {bytes({26, 1, 0, 1, 0}), bytes({26, 2, 0, 1, 0})};
  EXPECT_TRUE(kv->PopUserSetCntlQueue());
  EXPECT_EQ(kv->messageQueue, QList<QByteArray>{bytes({26, 1, 0, 1, 0})});
  kv->ClearUserSetCntlQueue();
  EXPECT_FALSE(kv->PopUserSetCntlQueue());
  EXPECT_EQ(kv->messageQueue.size(), 1);
}

TEST(SendQueue, SimulatedOrDeadDevicesDiscardUnsent) {
  for (const bool simulatedDevice : {true, false}) {
    const auto kv = std::make_shared<Korvel>();
    kv->simulated = simulatedDevice;
    kv->korvelStatus = simulatedDevice ? Korvel::kStatusAlive : Korvel::kStatusReadingCache;
    kv->SendKVMsg(0, bytes({7}));
    kv->SendKVMsg(0, bytes({5}));
    EXPECT_TRUE(kv->PopMsgQueue());
    EXPECT_TRUE(kv->PopMsgQueue());
    EXPECT_FALSE(kv->PopMsgQueue());
    EXPECT_TRUE(kv->messageQueue.isEmpty());
    EXPECT_EQ(kv->commSkip, 0);
  }
}

// The pause block spends a tick; the message behind it goes out next tick,
// framed as [L][block][checksum].
TEST(SendQueue, PauseBlockSpendsOneTick) {
  LogCapture log;
  LinkDriver link(bareDevice());
  link.start();
  link.kv->commControlState = Korvel::kStateIdle;
  link.kv->SendKVMsg(0, Korvel::kPauseBlock);
  link.kv->SendKVMsg(0, bytes({7}));
  link.step();
  EXPECT_TRUE(link.sent().empty());
  link.step();
  ASSERT_EQ(link.sent().size(), 1u);
  EXPECT_EQ(link.sent()[0].tick, 2);
  EXPECT_EQ(hex(link.sent()[0].frame), "03 07 F6");
  EXPECT_EQ(link.kv->commSkip, 15);
}

// A block that no report can carry is dropped with a line; the device stays
// open and the next message goes out.
TEST(SendQueue, BlockLongerThanAReportIsDropped) {
  struct Case {
    int reportLength;
    int longest;
  };
  // the report carries report id, length byte, block and checksum; never more than 62 bytes of block
  for (const Case c : {Case{64, 61}, Case{65, 62}, Case{80, 62}, Case{32, 29}}) {
    SCOPED_TRACE(c.reportLength);
    LogCapture log;
    emulator::DeviceConfig config = bareDevice();
    config.inputReportLength = c.reportLength;
    LinkDriver link(config);
    link.start();
    link.kv->commControlState = Korvel::kStateNotStarted;
    const QByteArray tooLong(c.longest + 1, '\x01');
    link.kv->SendKVMsg(0, tooLong);
    link.kv->SendKVMsg(0, QByteArray(c.longest, '\x01'));
    link.step();
    EXPECT_TRUE(link.sent().empty());
    EXPECT_TRUE(log.contains(QStringLiteral("_ERR: PopMsgQueue(): Message too long for a report, dropped: %1 bytes: %2")
                                 .arg(c.longest + 1)
                                 .arg(QString::fromLatin1(tooLong.toHex().toUpper()))));
    link.step();
    ASSERT_EQ(link.sent().size(), 1u);
    EXPECT_EQ(link.sent()[0].frame.size(), static_cast<size_t>(c.longest + 2));
    EXPECT_FALSE(link.kv->myHID->writeError);
    EXPECT_TRUE(link.kv->commEnabled);
  }
}

// A USB failure found before a write latches the transport and closes the device.
TEST(SendQueue, UsbErrorBeforeWriteClosesTheDevice) {
  LogCapture log;
  recordingHost().clear();
  LinkDriver link(bareDevice());
  link.start();
  link.kv->commControlState = Korvel::kStateNotStarted;
  link.device.unplug(0);
  link.kv->SendKVMsg(0, bytes({7}));
  link.step();
  EXPECT_FALSE(link.kv->commEnabled);
  EXPECT_TRUE(link.kv->myHID->writeError);
  // The block that could not go out went with the close.
  EXPECT_TRUE(link.kv->messageQueue.isEmpty());
  EXPECT_EQ(log.lines.filter(QStringLiteral("_ERR: PopMsgQueue(): USB Error Before Write: ")).size(), 1);
  // the device leaves the registry
  EXPECT_EQ(recordingHost().callsOf(QStringLiteral("RemoveKorvel")), QStringList{"RemoveKorvel " + link.kv->name});
}

TEST(Readers, BoundedByTheFrame) {
  // [06][08]"AB"[00][checksum]: the text ends before the checksum
  const QByteArray good = message(bytes({8, 0x41, 0x42, 0}));
  QString out;
  EXPECT_EQ(Korvel::GetString(2, good, out), 5);
  EXPECT_EQ(out, QStringLiteral("AB"));
  // no zero before the checksum: 0, and the text up to it
  const QByteArray open = message(bytes({8, 0x41, 0x42}));
  EXPECT_EQ(Korvel::GetString(2, open, out), 0);
  EXPECT_EQ(out, QStringLiteral("AB"));

  qint16 value = 0;
  EXPECT_EQ(Korvel::GetShort(2, message(bytes({25, 0x80, 0x00})), value), 4);
  EXPECT_EQ(value, -32768);
  EXPECT_EQ(Korvel::GetShort(2, message(bytes({25, 0xFF, 0xFE})), value), 4);
  EXPECT_EQ(value, -2);
  // the second byte would be the checksum
  value = 5;
  EXPECT_EQ(Korvel::GetShort(2, message(bytes({25, 0x80})), value), 0);
  EXPECT_EQ(value, 5);
  quint8 byte = 0;
  EXPECT_EQ(Korvel::GetByte(2, message(bytes({25, 9})), byte), 3);
  EXPECT_EQ(byte, 9);
  EXPECT_EQ(Korvel::GetByte(3, message(bytes({25, 9})), byte), 0);
  // a length byte beyond the block bounds the fields by the block
  EXPECT_EQ(Korvel::GetByte(2, bytes({40, 1}), byte), 0);
}

TEST(Checksum, OverTheFrameOnly) {
  EXPECT_EQ(Korvel::CalculateChecksum(bytes({3, 7, 0xF6})), 0xF6);
  EXPECT_EQ(Korvel::CalculateChecksum(bytes({1})), 0);
  QByteArray full(64, '\x01');
  full[0] = 64;
  unsigned sum = 64 + 62;  // bytes 0 to 62
  EXPECT_EQ(Korvel::CalculateChecksum(full), (256 - sum % 256) % 256);
  QByteArray shortFrame = message(bytes({2})) + QByteArray(60, '\x55');
  EXPECT_EQ(Korvel::CalculateChecksum(shortFrame), static_cast<quint8>(shortFrame.at(2)));
}

TEST(ReceiveData, DeadDeviceDropsReports) {
  LogCapture log;
  const auto kv = std::make_shared<Korvel>();
  kv->korvelStatus = Korvel::kStatusClosed;
  kv->ReceiveData(message({2}));
  EXPECT_EQ(log.lines, QStringList{"CRIT: Received mesage after death?"});
  EXPECT_EQ(kv->commCountIn, 0);
}

}  // namespace
}  // namespace linktest
