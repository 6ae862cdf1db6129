// The link against the emulated device, tick by tick: which frame goes out on
// which tick, the spacing of requests per timing class, time-outs and
// resends, the identification order, and what the version reply chooses.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "device/link/KVHID.h"
#include "device/link/Tavi.h"

namespace linktest {
namespace {

using emulator::Bytes;

// The bodies of frames, as hex, for readable failures.
std::vector<std::string> bodies(const std::vector<TimedFrame>& frames) {
  std::vector<std::string> out;
  for (const TimedFrame& f : frames) out.push_back(hex(body(f.frame)));
  return out;
}

std::vector<emulator::Time> ticks(const std::vector<TimedFrame>& frames) {
  std::vector<emulator::Time> out;
  for (const TimedFrame& f : frames) out.push_back(f.tick);
  return out;
}

constexpr int kDiscoveryTicks = 20000;

// Every identification branch answered: the requests go out in order, one
// every 17 ticks for a Korvel 3.0 (write, 15 rest ticks, the tick that reads
// the answer), and each answer is taken in.
TEST(LinkIdentification, FullDeviceAnsweredInOrderEverySeventeenTicks) {
  LogCapture log;
  LinkDriver link(fullDevice());
  link.start();
  EXPECT_EQ(link.kv->USBCommVersion, Korvel::kTimingKorvel3);
  EXPECT_EQ(link.kv->commControlState, Korvel::kStateAskVantorHeader);

  ASSERT_TRUE(link.runUntilState(Korvel::kStateAskMenuCount, 500));
  link.step();  // the menu count request
  const std::vector<TimedFrame> frames = link.sent();
  EXPECT_EQ(bodies(frames), (std::vector<std::string>{"80 40", "60", "05", "40 05 01 01 01 F8", "07", "10"}));
  EXPECT_EQ(ticks(frames), (std::vector<emulator::Time>{1, 18, 35, 52, 69, 86}));
  EXPECT_EQ(hex(frames[4].frame), "03 07 F6");

  const Korvel& kv = *link.kv;
  EXPECT_EQ(kv.vantorSerialNumber, QStringLiteral("VS-7"));
  EXPECT_EQ(kv.vantorSWVersion, QStringLiteral("1.02"));
  EXPECT_EQ(kv.vantorHWVersion, QStringLiteral("B"));
  EXPECT_EQ(kv.protocolVersion, 3);
  EXPECT_EQ(kv.modelNumber, QStringLiteral("X1"));
  EXPECT_EQ(kv.modelName, QStringLiteral("Mixer"));
  EXPECT_EQ(kv.name, QStringLiteral("Unit A"));
  ASSERT_TRUE(kv.myTavi);
  EXPECT_EQ(kv.myTavi->screenWidth, 1920);
  EXPECT_EQ(kv.myTavi->screenHeight, 1080);
  EXPECT_EQ(kv.swVersion, QStringLiteral("2.1"));
  EXPECT_EQ(kv.hwVersion, QStringLiteral("B"));
  EXPECT_EQ(kv.serialNumber, QStringLiteral("S123"));
  EXPECT_FALSE(kv.cachedMenu);
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: Requesting Vantor Header  waitCycleCount: 0")));
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: Vantor Header Received: VS-7 - 1.02, B")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: KV Header Response: X1 - Mixer, Unit A")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Initial screen select successful, this is a Tavi")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: KV Version Response: 2.1, B, S123    FAST?!:")));
}

// A device that refuses every probe is identified all the same, with the
// same requests at the same ticks.
TEST(LinkIdentification, RefusedProbesStillLeadToTheVersions) {
  LogCapture log;
  LinkDriver link(bareDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateAskMenuCount, 500));
  link.step();
  const std::vector<TimedFrame> frames = link.sent();
  EXPECT_EQ(bodies(frames), (std::vector<std::string>{"80 40", "60", "05", "40 05 01 01 01 F8", "07", "10"}));
  EXPECT_EQ(ticks(frames), (std::vector<emulator::Time>{1, 18, 35, 52, 69, 86}));

  const Korvel& kv = *link.kv;
  EXPECT_EQ(kv.protocolVersion, 1);
  EXPECT_FALSE(kv.myTavi);
  EXPECT_TRUE(kv.vantorSerialNumber.isEmpty());
  EXPECT_EQ(countLines(log, QStringLiteral("_ERR: Unsupported Message: 4")), 3);
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Vantor Header Req Failed, No Vantor Connected")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: System Info Req Failed, Assume Version 1")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Initial screen select query failed, this is not a Tavi")));
}

// The rest after a write and the pacing class decide the spacing of requests
// to a device that answers at once.
TEST(LinkTiming, RequestSpacingPerTimingClass) {
  struct Case {
    const char* product;
    int pid;
    qint64 timingClass;
    qint64 commPeriod;
    qint64 waitLimit;
    emulator::Time spacing;
  };
  const Case cases[] = {
      // write, no rest, read, write
      {"Korvel Enhanced", 2064, Korvel::kTimingEnhanced, 2, 100, 2},
      {"korvel enhanced", 1, Korvel::kTimingEnhanced, 2, 100, 2},
      // write, 2 rest ticks, read, write
      {"Korvel", 2048, Korvel::kTimingPid2048, 2, 100, 4},
      {"Korvel 2.0", 2048, Korvel::kTimingPid2048, 2, 100, 4},
      // write, 15 rest ticks, read, write
      {"Korvel 3.0", 2064, Korvel::kTimingKorvel3, 2, 100, 17},
      {"Korvel 2.0", 2051, Korvel::kTimingKorvel2, 2, 100, 17},
      // as 15, and every tick that acts adds a rest tick
      {"Korvel", 2050, Korvel::kTimingPid2050, 4, 50, 18},
      {"Korvel 2.0", 9999, Korvel::kTimingOther, 4, 50, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + " " + std::to_string(c.pid));
    LogCapture log;
    emulator::DeviceConfig config = bareDevice();
    config.usb = {c.product, c.pid};
    LinkDriver link(config);
    link.start();
    EXPECT_EQ(link.kv->USBCommVersion, c.timingClass);
    EXPECT_EQ(link.kv->commPeriod, c.commPeriod);
    EXPECT_EQ(link.kv->waitCycleTimeOut, c.waitLimit);
    EXPECT_TRUE(log.contains(QStringLiteral("INFO: KV Start: ") + QString::fromLatin1(c.product) +
                             QStringLiteral(" pid: ") + QString::number(c.pid)));
    link.run(80);
    const std::vector<TimedFrame> frames = link.sent();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[0].tick, 1);
    EXPECT_EQ(frames[1].tick - frames[0].tick, c.spacing);
    EXPECT_EQ(frames[2].tick - frames[1].tick, c.spacing);
  }
}

// An unanswered request is sent again after waitCycleTimeOut + 1 wait ticks,
// with its log line, and the owed answer no longer counts as pending.
TEST(LinkTiming, TimeOutResendsWithItsLogLine) {
  LogCapture log;
  emulator::DeviceConfig config = fullDevice();
  LinkDriver link(config);
  link.device.ignore(0x80, 1);
  link.start();
  link.step();
  EXPECT_TRUE(link.kv->myHID->inReadWait());

  const TimedFrame resend = link.runUntilNextFrame(500);
  // tick 1 written, ticks 2 to 16 rest, 17 to 117 the 101 wait ticks, 118 the resend
  EXPECT_EQ(resend.tick, 118);
  EXPECT_EQ(hex(body(resend.frame)), "80 40");
  EXPECT_EQ(countLines(log, QStringLiteral("_ERR: Timed out while waiting on CCS: 2")), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: Requesting Vantor Header  waitCycleCount: 101")));
  EXPECT_EQ(link.kv->waitCycleTimeOutCount, 1);

  // The answer to the resend arrives and identification goes on.
  ASSERT_TRUE(link.runUntilState(Korvel::kStateAskSystemInfo, 100));
  EXPECT_EQ(link.kv->vantorSerialNumber, QStringLiteral("VS-7"));
}

// One unanswered message must not leave the application believing forever
// that an answer is pending (that would stop discovery of new devices).
TEST(LinkTiming, GivenUpAnswerAndIdleMessagesOweNoRead) {
  LogCapture log;
  LinkDriver link(fullDevice());
  link.device.ignore(0x80, 1);
  link.start();
  link.step();
  ASSERT_TRUE(link.kv->myHID->inReadWait());
  ASSERT_TRUE(link.runUntil([&] { return link.kv->waitCycleTimeOutCount == 1; }, 500));
  EXPECT_FALSE(link.kv->myHID->inReadWait());

  // The idle state's message awaits no answer.
  ASSERT_TRUE(link.runUntilState(Korvel::kStateAskMenuCount, 500));
  link.kv->commControlState = Korvel::kStateIdle;
  const TimedFrame idle = link.runUntilNextFrame(100);
  EXPECT_EQ(hex(body(idle.frame)), "01");
  EXPECT_FALSE(link.kv->myHID->inReadWait());
}

// The version reply: no cache file means discovery (state 10, the menu count
// request next); a cache file means state 46, read on the eleventh step.
TEST(LinkCache, VersionReplyChoosesDiscoveryOrCache) {
  LogCapture log;
  LinkDriver first(fullDevice());
  first.start();
  ASSERT_TRUE(first.runUntilState(Korvel::kStateAskMenuCount, 500));
  EXPECT_EQ(hex(body(first.runUntilNextFrame(100).frame)), "10");
  ASSERT_TRUE(first.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  const QString cacheFile = QDir(first.cacheFolder()).filePath(QStringLiteral("X1_2.1_B.cached.json"));
  EXPECT_TRUE(QFile::exists(cacheFile));
  EXPECT_TRUE(log.lines.filter(QStringLiteral("INFO: Unit A - All Control Defs received. Wait Timeouts: 0in: "))
                  .size() == 1);

  // A second device of the same kind finds the file: the link counts ten
  // state steps in 46, reads the cache on the eleventh and goes steady.
  QByteArray cached;
  {
    QFile file(cacheFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    cached = file.readAll();
  }
  LinkDriver second(fullDevice());
  QFile::copy(cacheFile, QDir(second.cacheFolder()).filePath(QStringLiteral("X1_2.1_B.cached.json")));
  second.start();
  ASSERT_TRUE(second.runUntilState(Korvel::kStateReadMenuCache, 500));
  EXPECT_TRUE(second.kv->cachedMenu);
  EXPECT_EQ(second.kv->waitCycleCount, 10);
  const emulator::Time enteredCache = second.tick;
  ASSERT_TRUE(second.runUntilState(Korvel::kStateRefresh, 500));
  // the version reply is read on one tick; the eleven state steps follow
  EXPECT_EQ(second.tick - enteredCache, 11);
  EXPECT_EQ(second.kv->waitCycleCount, -1);
  EXPECT_EQ(second.kv->interfaceStatus, Korvel::kInterfaceBuilt);
  EXPECT_EQ(second.kv->KVMenus.size(), 2u);
  for (const TimedFrame& f : second.sent()) EXPECT_NE(hex(body(f.frame)), "10");
}

// A description that needed resends is shown but not cached: a late reply
// may have been stored as the answer to the next request.
TEST(LinkCache, DiscoveryWithResendsIsNotCached) {
  LogCapture log;
  LinkDriver link(fullDevice());
  link.device.ignore(20, 1);  // the first control definition request goes unanswered
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  EXPECT_EQ(link.kv->waitCycleTimeOutCount, 1);
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: Timed out while waiting on CCS: 15")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Menu cache not written: the description needed 1 resend(s)")));
  EXPECT_FALSE(QFile::exists(QDir(link.cacheFolder()).filePath(QStringLiteral("X1_2.1_B.cached.json"))));
  EXPECT_EQ(link.kv->interfaceStatus, Korvel::kInterfaceBuilt);
  EXPECT_EQ(link.kv->KVMenus.size(), 2u);
}

// Time-outs during identification say nothing about the description.
TEST(LinkCache, ResendsBeforeTheDescriptionDoNotStopTheCache) {
  LogCapture log;
  LinkDriver link(fullDevice());
  link.device.ignore(0x05, 1);
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  EXPECT_EQ(link.kv->waitCycleTimeOutCount, 1);
  EXPECT_TRUE(QFile::exists(QDir(link.cacheFolder()).filePath(QStringLiteral("X1_2.1_B.cached.json"))));
}

// A reply with a bad checksum or a bogus length byte is logged and dropped;
// the link waits on and resends on time-out.
TEST(LinkReceive, BadChecksumAndBogusLengthChangeNoState) {
  struct Case {
    const char* name;
    std::function<void(emulator::Device&)> fault;
    std::function<QStringList(const Bytes& reply)> lines;
    bool counted;
  };
  // The header reply of the two-menu device, and its hex form in the log.
  const Bytes header = emulator::frame(
      emulator::testing::join({{0x06}, emulator::testing::textBytes("X1"), {0}, emulator::testing::textBytes("Mixer"),
                               {0}, emulator::testing::textBytes("Unit A"), {0}}));
  const auto reportHex = [](Bytes report) {
    report.resize(64, 0);
    return QString::fromStdString(emulator::hex(report)).remove(QLatin1Char(' '));
  };
  const Case cases[] = {
      {"bad checksum", [](emulator::Device& d) { d.badChecksum(0x05); },
       [&](const Bytes&) {
         Bytes bad = header;
         bad.back() = static_cast<uint8_t>(bad.back() + 1);
         return QStringList{QStringLiteral("_ERR: Bad Packet Received, Bad Checksum %1 Should be: %2")
                                .arg(bad.back())
                                .arg(header.back()),
                            QStringLiteral("_ERR: Bad Packet: ") + reportHex(bad)};
       },
       true},
      {"length 0", [](emulator::Device& d) { d.bogusLength(0x05, 0); },
       [&](const Bytes&) {
         Bytes bad = header;
         bad[0] = 0;
         return QStringList{QStringLiteral("_ERR: Received bogus message-length of : 0"),
                            QStringLiteral("_ERR: Bad Packet: ") + reportHex(bad)};
       },
       false},
      {"length 65", [](emulator::Device& d) { d.bogusLength(0x05, 65); },
       [&](const Bytes&) {
         Bytes bad = header;
         bad[0] = 65;
         return QStringList{QStringLiteral("_ERR: Received bogus message-length of : 65"),
                            QStringLiteral("_ERR: Bad Packet: ") + reportHex(bad)};
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    LinkDriver link(bareDevice());
    c.fault(link.device);
    link.start();
    ASSERT_TRUE(link.runUntilState(Korvel::kStateWaitHeader, 500));
    const qint64 countIn = link.kv->commCountIn;
    // the header request is written on entering 7; its reply is read 16 ticks later
    link.run(16);
    const QStringList expected = c.lines(header);
    for (const QString& line : expected) EXPECT_TRUE(log.contains(line)) << line.toStdString();
    EXPECT_EQ(link.kv->commControlState, Korvel::kStateWaitHeader);
    EXPECT_EQ(link.kv->name, QStringLiteral("Loading\u2026"));
    EXPECT_EQ(link.kv->commCountIn, countIn + (c.counted ? 1 : 0));
    // the wait runs out and the request goes again; this time it is answered
    ASSERT_TRUE(link.runUntilState(Korvel::kStateAskInitialTavi, 300));
    EXPECT_TRUE(log.contains(QStringLiteral("_ERR: Timed out while waiting on CCS: 6")));
    EXPECT_EQ(link.kv->name, QStringLiteral("Unit A"));
  }
}

}  // namespace
}  // namespace linktest
