/*
 * Drives emulated devices through a Bus and a Host, and checks what the host sees when a device
 * misbehaves, leaves the bus or changes mode. Each emulator test sets faults or timings on the
 * device, sends requests as the host, and moves the shared clock by hand with setHostTick, so
 * delays and gaps are exact tick counts and nothing sleeps. A mode change takes effect only when
 * the clock next moves after its acknowledgement was read, which is why many tests step one tick
 * after such a request. The last two tests cover the HID report descriptor: first the one a device
 * builds, then the parser alone on hand-written bytes.
 */
#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"
#include "platform/HidReportDescriptor.h"

namespace emulator {
namespace {

using testing::Host;
using testing::join;
using testing::textBytes;
using testing::twoMenuDevice;

std::string h(const Bytes& bytes) { return hex(bytes); }

// The error text expected from a read on a handle whose device has gone. A failed write gives a
// different one, "No such device".
const char* const kDisconnected = "hid_read_timeout: unexpected poll error (device disconnected)";

TEST(EmulatorFaults, RefuseAnswersUnsupportedAndChangesNothing) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  device.refuse(26, 1);
  Host host(bus, device);
  // A frame's length byte counts itself and the checksum, and the checksum brings the byte sum to
  // 0 modulo 256: 04 + 04 + 1A = 22 hex, so DE. Byte 2 names the refused command, 26.
  EXPECT_EQ(h(host.ask({26, 0, 0, 50, 0})), "04 04 1A DE");
  EXPECT_EQ(device.value(0), 12);
  EXPECT_EQ(host.ask({26, 0, 0, 50, 0})[4], 50);  // only once
}

TEST(EmulatorFaults, LateAnswerHoldsBackTheAnswersBehindIt) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  // Only the first request 7 is held, until tick 5. The answer to request 5 has no delay of its
  // own but must not overtake, so at tick 4 the host still reads nothing.
  device.delay(7, 5, 1);
  Host host(bus, device);
  host.request({7});
  host.request({5});
  bus.setHostTick(4);
  EXPECT_EQ(host.readResult(), 0);
  bus.setHostTick(5);
  EXPECT_EQ(host.replyFrame()[1], 8);
  EXPECT_EQ(host.replyFrame()[1], 6);
}

TEST(EmulatorFaults, IgnoredRequestNeverGetsAnAnswer) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  device.ignore(0x80);
  Host host(bus, device);
  host.request({0x80, 0x40});
  bus.setHostTick(100000);
  EXPECT_EQ(host.readResult(), 0);
  // The ignored request leaves nothing in the queue, so the first frame read here already belongs
  // to request 7.
  EXPECT_EQ(host.ask({7})[1], 8);
}

TEST(EmulatorFaults, FaultCanTargetOneSubCommand) {
  DeviceConfig config = twoMenuDevice();
  config.vantor = VantorInfo{};
  Bus bus;
  Device& device = bus.add(config);
  // The body is given without length and checksum; the device frames it, hence 04 in front and 77
  // behind. The configured co-processor would otherwise handle this sub-command itself.
  device.addFault({FaultKind::Replace, 0x80, 0x40, 0, 0, {0x80, 0x05}, -1});
  Host host(bus, device);
  EXPECT_EQ(h(host.ask({0x80, 0x40})), "04 80 05 77");
}

TEST(EmulatorFaults, DropEveryNthRequest) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  // Counting starts with the next request, so of the seven sent below the 3rd and the 6th go
  // unanswered.
  device.dropEveryNth(3);
  Host host(bus, device);
  std::vector<int> answered;
  for (int i = 0; i < 7; ++i) {
    host.request({24, 0});
    answered.push_back(host.readResult() > 0 ? 1 : 0);
  }
  EXPECT_EQ(answered, (std::vector<int>{1, 1, 0, 1, 1, 0, 1}));
}

TEST(EmulatorFaults, BadChecksumAndBogusLength) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  // Both faults apply once by default, so the second version reply below carries the right
  // checksum again.
  device.badChecksum(7);
  device.bogusLength(5, 65);
  Host host(bus, device);
  EXPECT_EQ(h(host.ask({7})), "0F 08 32 2E 31 00 42 00 53 31 32 33 00 00 2E");  // 2D is right
  EXPECT_EQ(h(host.ask({7})), "0F 08 32 2E 31 00 42 00 53 31 32 33 00 00 2D");
  host.request({5});
  // Read as a raw report, because the length byte 65 does not describe the frame that follows it.
  const std::optional<Bytes> report = host.read();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ((*report)[0], 65);
  EXPECT_EQ((*report)[1], 6);
}

TEST(EmulatorPlugging, UnplugFailsReadsAndWritesWithHidapiTexts) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  Host host(bus, device);
  // This answer is left unread on purpose: once the device has gone, the read fails instead of
  // still delivering it.
  host.request({7});
  device.unplug(3);
  bus.setHostTick(3);
  EXPECT_EQ(host.readResult(), -1);
  EXPECT_EQ(host.error(), kDisconnected);
  EXPECT_EQ(host.request({7}), -1);
  EXPECT_EQ(host.error(), "No such device");
  EXPECT_TRUE(bus.enumerate().empty());
  EXPECT_EQ(bus.open(device.path()), -1);
}

TEST(EmulatorPlugging, PluggedInLaterUnderANewPath) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice(), 10);
  EXPECT_TRUE(bus.enumerate().empty());
  bus.setHostTick(10);
  const std::vector<EnumeratedDevice> first = bus.enumerate();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].productString, "Korvel 3.0");
  EXPECT_EQ(first[0].productId, 2064);
  EXPECT_EQ(first[0].serialNumber, "S123");
  // Opened on the first path, before the device goes away, to show that the return at tick 30 does
  // not revive a handle from the earlier plugging.
  Host old(bus, device);
  device.unplug(20);
  device.plugIn(30);
  bus.setHostTick(30);
  ASSERT_EQ(bus.enumerate().size(), 1u);
  EXPECT_NE(bus.enumerate()[0].path, first[0].path);
  EXPECT_EQ(old.readResult(), -1);  // the old handle stays dead
}

TEST(EmulatorPlugging, LowestFreeNamingGivesAReturningDeviceItsOldPath) {
  struct Case {
    Bus::PathNaming naming;
    bool samePath;
  };
  for (const Case& c : {Case{Bus::PathNaming::Fresh, false}, Case{Bus::PathNaming::LowestFree, true}}) {
    SCOPED_TRACE(c.samePath);
    Bus bus;
    bus.setPathNaming(c.naming);
    Device& a = bus.add(twoMenuDevice());
    DeviceConfig other = twoMenuDevice();
    other.label = "B";
    // The second device stays plugged in and keeps its own path, so when the first returns the
    // lowest free number is the one it gave up.
    const Device& b = bus.add(other);
    const std::string pathA = a.path();
    EXPECT_NE(b.path(), pathA);
    a.unplug(10);
    a.plugIn(20);
    bus.setHostTick(20);
    EXPECT_EQ(a.path() == pathA, c.samePath) << a.path();
  }
  // A device that plugs in while another is away takes the number it left.
  Bus bus;
  bus.setPathNaming(Bus::PathNaming::LowestFree);
  Device& a = bus.add(twoMenuDevice());
  const std::string pathA = a.path();
  a.unplug(10);
  a.plugIn(30);
  DeviceConfig other = twoMenuDevice();
  other.label = "C";
  // Plugs in at tick 20, inside the first device's absence from 10 to 30, so the old path is
  // already taken when that device returns.
  const Device& c = bus.add(other, 20);
  bus.setHostTick(20);
  bus.setHostTick(30);
  EXPECT_EQ(c.path(), pathA);
  EXPECT_NE(a.path(), pathA);
}

TEST(EmulatorPlugging, DropOffOnARequestFailsThatWriteAndComesBackInTheSameMode) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  // Armed at tick 0: the second request 7 takes the device off the bus, and it is due back at 0 +
  // 50.
  device.dropOffOnRequest(7, kAnyCommand, 2, 50);
  {
    Host host(bus, device);
    EXPECT_EQ(host.ask({7}).at(1), 8);  // the first version request is answered
    EXPECT_EQ(host.ask({5}).at(1), 6);  // other commands do not count
    // Exactly one entry may be added by the failing write, and it must be the unplugging; a
    // recorded request would make it two.
    const size_t before = bus.record().size();
    EXPECT_EQ(host.request({7}), -1);
    EXPECT_EQ(host.error(), "No such device");
    EXPECT_FALSE(device.pluggedIn());
    ASSERT_EQ(bus.record().size(), before + 1);  // the request never reached the device
    EXPECT_EQ(bus.record().back().kind, RecordEntry::Kind::Unplug);
  }
  bus.setHostTick(49);
  EXPECT_TRUE(bus.enumerate().empty());
  bus.setHostTick(50);
  ASSERT_EQ(bus.enumerate().size(), 1u);
  EXPECT_EQ(device.mode(), Mode::Normal);
  Host again(bus, device);
  EXPECT_EQ(again.ask({7}).at(1), 8);  // once only
}

TEST(EmulatorPlugging, DropOffOnARequestCanBringTheDeviceBackInItsOwnFirmware) {
  DeviceConfig config = twoMenuDevice();
  config.reenumerateGap = 10;
  Bus bus;
  Device& device = bus.add(config);
  {
    Host host(bus, device);
    EXPECT_EQ(host.ask({86}).at(1), 87);
    // The acknowledgement has been read, so this step makes the device leave at tick 1. With a gap
    // of 10 it is back in kernel mode at 11, before the clock reaches 20.
    bus.setHostTick(1);
  }
  bus.setHostTick(20);
  ASSERT_EQ(device.mode(), Mode::Kernel);
  // The drop happens at tick 20, so the return is due at 20 + 30 = 50. Without the last argument
  // the device would come back in kernel mode.
  device.dropOffOnRequest(92, kAnyCommand, 1, 30, Mode::Normal);
  {
    Host kernel(bus, device);
    EXPECT_EQ(kernel.request({92}), -1);
    EXPECT_FALSE(device.pluggedIn());
  }
  EXPECT_EQ(device.eraseCount(), 0);  // the erase never reached it
  bus.setHostTick(50);
  ASSERT_EQ(bus.enumerate().size(), 1u);
  EXPECT_EQ(device.mode(), Mode::Normal);
  EXPECT_EQ(bus.enumerate()[0].productString, "Korvel 3.0");
  Host again(bus, device);
  EXPECT_EQ(again.ask({7}).at(1), 8);              // its own firmware's version reply
  EXPECT_EQ(h(again.ask({92})), "04 04 5C 9C");    // which knows no erase
  EXPECT_EQ(device.eraseCount(), 0);
}

TEST(EmulatorPlugging, GoToKernelReenumeratesWithTheSameSerialNumber) {
  DeviceConfig config = twoMenuDevice();
  config.reenumerateGap = 50;
  config.resetGap = 80;
  config.swVersionAfterUpdate = "2.2";
  Bus bus;
  // The expected times follow from the configured gaps: it leaves at tick 1 and returns as kernel
  // at 1 + 50 = 51, then leaves on the reset at 52 and returns at 52 + 80 = 132.
  Device& device = bus.add(config);
  {
    Host host(bus, device);
    EXPECT_EQ(h(host.ask({86})), "03 57 A6");  // 'W' acknowledges 'V'
    bus.setHostTick(1);
    EXPECT_EQ(host.readResult(), -1);  // gone once the acknowledgement was read
  }
  bus.setHostTick(51);
  std::vector<EnumeratedDevice> present = bus.enumerate();
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(present[0].productString, "Korvel");
  EXPECT_EQ(present[0].productId, 2304);
  EXPECT_EQ(present[0].serialNumber, "S123");
  EXPECT_EQ(device.mode(), Mode::Kernel);

  Host kernel(bus, device);
  EXPECT_EQ(h(kernel.ask({5})), "10 5B 31 2E 30 2E 34 00 42 00 53 31 32 33 00 79");  // kernel header
  EXPECT_EQ(h(kernel.ask({92})), "03 5D A0");                                       // erase
  struct Case {
    std::string record;
    int code;
  };
  // Code 0 accepts a record and 255 accepts the closing S9 record, which completes the download.
  // In the first record the bytes after S1, without the last, sum to 2D5 hex; the complement of D5
  // is 2A, so 2B is refused with 2. S11300 announces 19 bytes but carries one.
  const Case records[] = {
      {"S1130000285F245F2212226A000424290008237C2A", 0},
      {"S1130000285F245F2212226A000424290008237C2B", 2},  // checksum
      {"S11300", 1},                                      // count does not match
      {"X1130000", 1},
      {"S9030000FC", 255},
  };
  for (const Case& c : records) {
    SCOPED_TRACE(c.record);
    // The record travels as zero-terminated text behind command 84. The acknowledgement is four
    // bytes: length, 85, code, checksum.
    const Bytes ack = kernel.ask(join({{84}, textBytes(c.record), {0}}));
    ASSERT_EQ(ack.size(), 4u);
    EXPECT_EQ(ack[1], 85);
    EXPECT_EQ(ack[2], c.code);
  }
  // Only the records answered 0 and 255 are kept; the three refused ones leave no trace and do not
  // prevent completion.
  EXPECT_EQ(device.sRecords().size(), 2u);
  EXPECT_TRUE(device.downloadComplete());

  EXPECT_EQ(h(kernel.ask({88})), "03 59 A4");
  bus.setHostTick(52);
  EXPECT_TRUE(bus.enumerate().empty());
  bus.setHostTick(52 + 80);
  present = bus.enumerate();
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(present[0].productString, "Korvel 3.0");
  Host back(bus, device);
  // The new software version appears only because a completed download was followed by the reset.
  // Hardware version and serial number stay as they were.
  EXPECT_EQ(back.ask({7}), frame(join({{8}, textBytes("2.2"), {0}, textBytes("B"), {0}, textBytes("S123"), {0, 0}})));
}

TEST(EmulatorPlugging, CoProcessorSendsTheDeviceToTheBootloaderAndBack) {
  DeviceConfig config = twoMenuDevice();
  config.usb = {"Korvel Enhanced", 2050};
  config.vantor = VantorInfo{};
  config.reenumerateGap = 10;
  config.bootloaderTime = 100;
  Bus bus;
  Device& device = bus.add(config);
  {
    Host host(bus, device);
    EXPECT_EQ(h(host.ask({0x80, 0xF0})), "04 80 F1 8B");
  }
  // From here the times add up: back as bootloader at 1 + 10 = 11, away again after its stay at 11
  // + 100 = 111, and back in normal mode at 111 + 10 = 121.
  bus.setHostTick(1);  // the acknowledgement was read: the device leaves
  EXPECT_TRUE(bus.enumerate().empty());
  bus.setHostTick(11);
  ASSERT_EQ(bus.enumerate().size(), 1u);
  EXPECT_EQ(bus.enumerate()[0].productString, "Kinetis Bootloader");
  bus.setHostTick(111);
  EXPECT_TRUE(bus.enumerate().empty());
  bus.setHostTick(121);
  ASSERT_EQ(bus.enumerate().size(), 1u);
  EXPECT_EQ(bus.enumerate()[0].productString, "Korvel Enhanced");
}

TEST(EmulatorPlugging, ModeChangeLeavesEvenWhenTheAcknowledgementIsNeverRead) {
  DeviceConfig config = twoMenuDevice();
  config.vantor = VantorInfo{};
  Bus bus;
  Device& device = bus.add(config);
  Host host(bus, device);
  // Sent without reading the answer, so the device waits for its deadline, 100 ticks after the
  // request, instead of leaving at the next step.
  host.request({0x80, 0xF2});
  bus.setHostTick(99);
  EXPECT_TRUE(device.pluggedIn());
  bus.setHostTick(100);
  EXPECT_FALSE(device.pluggedIn());
}

TEST(EmulatorReportDescriptor, DeclaresTheConfiguredInputReportLength) {
  // 300 does not fit in one data byte, so the descriptor has to carry the length in a wider item.
  for (int length : {64, 32, 65, 300}) {
    SCOPED_TRACE(length);
    DeviceConfig config = twoMenuDevice();
    config.inputReportLength = length;
    Bus bus;
    const Device& device = bus.add(config);
    const Bytes descriptor = device.reportDescriptor();
    EXPECT_EQ(HidReportDescriptor::inputReportLength(descriptor.data(), descriptor.size()), length);
  }
}

TEST(HidReportDescriptorTest, ReadsTheLongestInputReport) {
  struct Case {
    const char* name;
    Bytes descriptor;
    int length;
  };
  // The expected length is the longest single input report in whole bytes, including its id byte
  // if there is one. With report ids, report 1 takes 8 + 1 = 9 bytes and report 2 takes 6 + 1 = 7,
  // so the result is 9. A descriptor that is malformed, oversized or without input gives -1.
  const Case cases[] = {
      {"no report ids, 64 bytes", fromHex("06 00 FF 09 01 A1 01 75 08 95 40 09 01 81 02 95 40 09 01 91 02 C0"), 64},
      // report 1: 8 bytes in, report 2: 3 x 16 bits in; the id byte counts
      {"report ids", fromHex("A1 01 85 01 75 08 95 08 81 02 85 02 75 10 95 03 81 02 95 20 91 02 C0"), 9},
      // 1 bit pushed aside, then the popped 8 bits x 4: 33 bits in one report
      {"push and pop", fromHex("75 08 95 04 A4 75 01 95 01 81 02 B4 81 02"), 5},
      {"bits round up", fromHex("75 01 95 03 81 02"), 1},
      {"long item skipped", fromHex("FE 02 00 AA BB 75 08 95 02 81 02"), 2},
      {"no input", fromHex("75 08 95 40 91 02"), -1},
      {"item past the end", fromHex("75 08 96 40"), -1},
      {"pop without push", fromHex("B4 75 08 95 01 81 02"), -1},
      {"absurd size", fromHex("77 FF FF FF FF 97 FF FF FF FF 81 02 81 02"), -1},
      {"empty", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HidReportDescriptor::inputReportLength(c.descriptor.data(), c.descriptor.size()), c.length);
  }
  // A path with no hidraw device behind it yields an empty descriptor.
  EXPECT_TRUE(HidReportDescriptor::readHidrawDescriptor("/dev/korvel-emulator/0").empty());
}

}  // namespace
}  // namespace emulator
