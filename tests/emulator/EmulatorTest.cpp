/*
 * Checks an emulated device at the byte level, mostly one request and reply at a time. Each test
 * builds a device from a configuration, opens it through Host, and compares what comes back with
 * literal bytes or with the device's own state. A frame is a length byte that counts itself, a
 * command byte, the payload, and a checksum that brings the sum of the bytes to a multiple of 256.
 * The tests set the tick with setHostTick, so the order of requests, reads and tick changes
 * matters.
 */
#include <gtest/gtest.h>

#include <map>

#include "EmulatorTestSupport.h"

namespace emulator {
namespace {

using testing::Host;
using testing::join;
using testing::textBytes;
using testing::twoMenuDevice;

// Frames as hex, so a failure shows the bytes.
std::string h(const Bytes& bytes) { return hex(bytes); }

// Takes the whole frame, checksum included: 04 61 03 98 adds up to 4 + 97 + 3 + 152 = 256 and
// passes. An empty frame passes too, so callers also check the bytes or the size.
bool sumsToZero(const Bytes& f) {
  unsigned sum = 0;
  for (uint8_t b : f) sum += b;
  return sum % 256 == 0;
}

// Adds two optional parts that twoMenuDevice leaves alone. The 0x80 and 0x40 requests depend on
// them and are refused without them, as the next test shows.
DeviceConfig fullDevice() {
  DeviceConfig config = twoMenuDevice();
  config.vantor = VantorInfo{"S123", "1.02", "B"};
  TaviState tavi;
  tavi.aspect = 2;
  config.tavi = tavi;
  return config;
}

TEST(EmulatedDevice, IdentificationRepliesByteByByte) {
  Bus bus;
  Device& device = bus.add(fullDevice());
  Host host(bus, device);
  struct Case {
    Bytes request;
    std::string reply;
  };
  // The first byte of each reply is its full length: 0x34 is 52, made of 3 leading bytes, three
  // 16-byte fields and the checksum. The 0x40 request carries an inner block with its own length
  // and checksum: 05 01 01 01 F8 is five bytes that add up to 256, with the 0x40 not counted.
  const Case cases[] = {
      // co-processor header: texts at the start of 16-byte fields at offsets 3, 19 and 35
      {{0x80, 0x40},
       "34 80 41 53 31 32 33 00 00 00 00 00 00 00 00 00 00 00 00 31 2E 30 32 00 00 00 00 00 00 00 00 "
       "00 00 00 00 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1F"},
      {{0x60}, "04 61 03 98"},                                                      // protocol version 3
      {{0x05}, "13 06 58 31 00 4D 69 78 65 72 00 55 6E 69 74 20 41 00 58"},         // X1, Mixer, Unit A
      {{0x40, 0x05, 0x01, 0x01, 0x01, 0xF8},                                         // status request
       "17 41 14 01 01 02 00 00 00 00 00 00 00 00 02 07 80 04 38 00 00 23 A8"},
      {{0x07}, "0F 08 32 2E 31 00 42 00 53 31 32 33 00 00 2D"},                     // 2.1, B, S123, ""
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(h(c.request));
    const Bytes reply = host.ask(c.request);
    EXPECT_EQ(h(reply), c.reply);
    EXPECT_TRUE(sumsToZero(reply));
  }
  // The host's frames as the device received them, each in a 64-byte report.
  const std::vector<Bytes> received = bus.frames(device, RecordEntry::Kind::ToDevice);
  // ASSERT, because the indexing below would run past the end if a frame were missing.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(h(received[0]), "04 80 40 3C");
  EXPECT_EQ(h(received[3]), "08 40 05 01 01 01 F8 B8");
  EXPECT_EQ(h(received[4]), "03 07 F6");
  for (const RecordEntry& e : bus.record()) {
    if (e.kind == RecordEntry::Kind::ToDevice) {
      EXPECT_EQ(e.reportLength, 64u);
    }
  }
}

TEST(EmulatedDevice, RefusesWhatItDoesNotHave) {
  DeviceConfig config = twoMenuDevice();
  // With version 0 the device refuses 0x60 instead of answering with a number.
  config.protocolVersion = 0;
  Bus bus;
  Device& device = bus.add(config);
  Host host(bus, device);
  // A refusal is command 4 followed by the refused command byte, which tells the host what was
  // turned down. A broken checksum gets 03 03 FA instead.
  EXPECT_EQ(h(host.ask({0x80, 0x40})), "04 04 80 78");  // no co-processor
  EXPECT_EQ(h(host.ask({0x60})), "04 04 60 98");        // protocol 1
  EXPECT_EQ(h(host.ask({0x40, 0x05, 0x01, 0x01, 0x01, 0xF8})), "04 04 40 B8");  // no screen selection
  EXPECT_EQ(h(host.ask({0x14, 0x09})), "04 04 14 E4");  // no control 9
  EXPECT_EQ(h(host.ask({0x01})), "03 02 FB");           // the idle link's ping: "I Am Here"
}

// Walks the description as the link does, reading every reply by the layouts
// of the menu, control, value, text and list-item replies.
TEST(EmulatedDevice, FullDiscoveryOfAMultiMenuDescription) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  Host host(bus, device);

  // Checks the frame rules before the caller picks the reply apart. These are EXPECT checks
  // because ASSERT cannot be used in a lambda that returns a value, so a bad frame is reported but
  // still returned.
  auto checked = [&](const Bytes& request, int command) {
    const Bytes f = host.ask(request);
    EXPECT_GE(f.size(), 3u);
    EXPECT_LE(f.size(), 64u);
    EXPECT_TRUE(sumsToZero(f)) << h(f);
    EXPECT_EQ(f.size() > 1 ? f[1] : -1, command) << h(f);
    return f;
  };
  // Reads a zero-terminated text at i and leaves i just after the zero, ready for the next field.
  // The last byte of the frame is the checksum, so the scan stops before it even when the
  // terminator is missing.
  auto textAt = [](const Bytes& f, size_t& i) {
    std::string s;
    while (i < f.size() - 1 && f[i] != 0) s.push_back(static_cast<char>(f[i++]));
    EXPECT_LT(i, f.size() - 1) << "text runs into the checksum";
    ++i;
    return s;
  };
  // High byte first. The cast to int16_t restores the sign: FF 9C is 65436 unsigned and becomes
  // -100.
  auto shortAt = [](const Bytes& f, size_t i) { return static_cast<int>(static_cast<int16_t>(f[i] << 8 | f[i + 1])); };

  const Bytes count = checked({0x10}, 17);
  EXPECT_EQ(h(count), "04 11 02 E9");

  std::vector<std::pair<std::string, std::vector<int>>> menus;
  for (int m = 0; m < count[2]; ++m) {
    // The reply holds the menu number, the entry count n, n entry bytes and the name. For Video n
    // is 4, so the entries fill bytes 4 to 7 and the name starts at 8.
    const Bytes f = checked({0x12, static_cast<uint8_t>(m)}, 19);
    EXPECT_EQ(f[2], m);
    const int n = f[3];
    std::vector<int> entries(f.begin() + 4, f.begin() + 4 + n);
    size_t i = 4 + static_cast<size_t>(n);
    menus.push_back({textAt(f, i), entries});
    // The name has to end right before the checksum, so surplus bytes in the reply fail here.
    EXPECT_EQ(i, f.size() - 1);
  }
  EXPECT_EQ(h(host.ask({0x12, 0x00})), "0F 13 00 04 00 01 FF 02 56 69 64 65 6F 00 E1");
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0], (std::pair<std::string, std::vector<int>>{"Video", {0, 1, 255, 2}}));
  EXPECT_EQ(menus[1], (std::pair<std::string, std::vector<int>>{"Audio", {3, 254, 4}}));

  // Keyed by control number, so a control listed in two menus would be asked for once. Entries
  // above 200, here 255 and 254, are not looked up as controls, which leaves 0 to 4.
  std::map<int, Control> learned;
  for (const auto& [name, entries] : menus)
    for (int n : entries)
      if (n <= 200) learned[n].number = n;
  for (auto& [n, c] : learned) {
    const Bytes def = checked({0x14, static_cast<uint8_t>(n)}, 21);
    size_t i = 4;  // bytes 2 and 3 are not read by the host
    c.name = textAt(def, i);
    // Nine bytes follow the name: three 16-bit values, pui, one byte that is skipped, and the
    // decimal places. For Gain the name's zero is byte 8, so these are bytes 9 to 17 and the unit
    // name starts at 18.
    c.valueMin = shortAt(def, i);
    c.valueMax = shortAt(def, i + 2);
    c.valueDefault = shortAt(def, i + 4);
    c.pui = def[i + 6];
    c.decimalPlaces = def[i + 8];
    i += 9;
    c.unitName = textAt(def, i);
    const int items = def[i++];
    EXPECT_EQ(i, def.size() - 1);
    // For pui 10 and 19 the control's text takes a separate 0x1B request. Their display state is
    // taken from that reply as well; for the others it is byte 5 of the value reply.
    if (c.pui == 10 || c.pui == 19) {
      const Bytes s = checked({0x1B, static_cast<uint8_t>(n)}, 28);
      EXPECT_EQ(s[2], n);
      size_t j = 3;
      c.text = textAt(s, j);
      c.display = s[j];  // protocol 3 devices add the display byte
      EXPECT_EQ(j + 1, s.size() - 1);
    }
    const Bytes v = checked({0x18, static_cast<uint8_t>(n)}, 25);
    // A fixed size of 7 makes the reads up to v[5] valid.
    ASSERT_EQ(v[0], 7);
    EXPECT_EQ(v[2], n);
    c.valueCurrent = shortAt(v, 3);
    if (!(c.pui == 10 || c.pui == 19)) c.display = v[5];
    // List items come one per request. The reply has the text from byte 4 on, as in 09 17 01 02 56
    // 47 41 00 FF, where 01 02 repeats the control and the item.
    for (int item = 0; item < items; ++item) {
      const Bytes li = checked({0x16, static_cast<uint8_t>(n), static_cast<uint8_t>(item)}, 23);
      size_t j = 4;
      c.valueList.push_back(textAt(li, j));
    }
  }

  ASSERT_EQ(learned.size(), 5u);
  for (const auto& [n, c] : learned) {
    SCOPED_TRACE(n);
    // The reference is the control the device itself holds, so this compares what was rebuilt from
    // bytes with the source of those bytes.
    const Control* expected = device.control(n);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(c.name, expected->name);
    EXPECT_EQ(c.valueMin, expected->valueMin);
    EXPECT_EQ(c.valueMax, expected->valueMax);
    EXPECT_EQ(c.valueDefault, expected->valueDefault);
    EXPECT_EQ(c.pui, expected->pui);
    EXPECT_EQ(c.decimalPlaces, expected->decimalPlaces);
    EXPECT_EQ(c.unitName, expected->unitName);
    EXPECT_EQ(c.valueList, expected->valueList);
    EXPECT_EQ(c.valueCurrent, expected->valueCurrent);
    EXPECT_EQ(c.text, expected->text);
    EXPECT_EQ(c.display, expected->display);
  }
  EXPECT_EQ(learned[3].display, 1);  // "enabled": false shows disabled

  // Literal forms of one reply of each kind.
  EXPECT_EQ(h(host.ask({0x14, 0x00})), "17 15 00 00 47 61 69 6E 00 FF 9C 00 64 00 00 00 00 01 64 42 00 00 AF");
  EXPECT_EQ(h(host.ask({0x18, 0x00})), "07 19 00 00 0C 00 D4");
  EXPECT_EQ(h(host.ask({0x16, 0x01, 0x02})), "09 17 01 02 56 47 41 00 FF");
  EXPECT_EQ(h(host.ask({0x1B, 0x02})), "09 1C 02 43 61 6D 00 00 C8");
  EXPECT_EQ(h(host.ask({0x18, 0x03})), "07 19 03 00 00 01 DC");
}

TEST(EmulatedDevice, SetValueAndSetStringChangeTheDeviceAndEcho) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  Host host(bus, device);
  // As the program sends them: 40-byte blocks, trailing zeros included.
  auto setValue = [](int n, int value) {
    // The value goes out high byte first in two's complement, so -200 is FF 38. Byte 4 stays 0,
    // which makes this a plain set, unlike mode 6 below.
    Bytes block(40, 0);
    block[0] = 26;
    block[1] = static_cast<uint8_t>(n);
    block[2] = static_cast<uint8_t>((value >> 8) & 0xFF);
    block[3] = static_cast<uint8_t>(value & 0xFF);
    return block;
  };
  EXPECT_EQ(h(host.ask(setValue(0, 50))), "07 19 00 00 32 00 AE");
  EXPECT_EQ(device.value(0), 50);
  EXPECT_EQ(h(host.ask(setValue(0, -200))), "07 19 00 FF 9C 00 45");  // kept to the minimum -100
  EXPECT_EQ(device.value(0), -100);
  // 7 lies within the range -40 to 125 of control 4, so the limits alone would have let it
  // through.
  EXPECT_EQ(host.ask(setValue(4, 7))[4], 41);  // not modifiable: the echo keeps the value
  // Mode 6 flips the flags it names.
  EXPECT_EQ(host.ask({26, 3, 0, 1, 6})[4], 1);
  EXPECT_EQ(host.ask({26, 3, 0, 1, 6})[4], 0);
  // The trailing zeros are really sent: a length byte, 40 block bytes and a checksum make 42.
  EXPECT_EQ(bus.frames(device, RecordEntry::Kind::ToDevice)[0][0], 42);

  Bytes setString(40, 0);
  setString[0] = 29;
  setString[1] = 2;
  setString[2] = 'A';
  setString[3] = 'B';
  // The echo drops the padding and keeps the text, its terminator and a display byte of 0.
  EXPECT_EQ(h(host.ask(setString)), h(frame({28, 2, 'A', 'B', 0, 0})));
  EXPECT_EQ(device.text(2), "AB");
}

TEST(EmulatedDevice, RenameIsAcknowledgedAndShowsInTheHeader) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  Host host(bus, device);
  EXPECT_EQ(h(host.ask(join({{9}, textBytes("Stage Left"), {0}}))), "03 0A F3");
  EXPECT_EQ(device.name(), "Stage Left");
  EXPECT_EQ(host.ask({5}), frame(join({{6}, textBytes("X1"), {0}, textBytes("Mixer"), {0}, textBytes("Stage Left"), {0}})));
}

TEST(EmulatedDevice, ConsoleEchoesOrAnswersKnownCommands) {
  DeviceConfig config = twoMenuDevice();
  config.consoleReplies["help"] = "help status\n";
  Bus bus;
  Device& device = bus.add(config);
  Host host(bus, device);
  // A line with no stored reply comes back with a newline added, while "help" returns its
  // consoleReplies entry as it stands. The request text ends in a zero; the replies do not.
  EXPECT_EQ(host.ask(join({{98}, textBytes("abc"), {0}})), frame(join({{98}, textBytes("abc\n")})));
  EXPECT_EQ(host.ask(join({{98}, textBytes("help"), {0}})), frame(join({{98}, textBytes("help status\n")})));
  EXPECT_EQ(device.consoleLines(), (std::vector<std::string>{"abc", "help"}));
}

TEST(EmulatedDevice, ScreenSelectionBlocksChangeTheStatus) {
  Bus bus;
  Device& device = bus.add(fullDevice());
  Host host(bus, device);
  // The selection 10, 1909, 20, 1059 with aspect 2, as the program queues it.
  const Bytes selection = fromHex("40 0E 01 01 00 00 0A 07 75 00 14 04 23 02 2D");
  const Bytes status = host.ask(selection);
  ASSERT_EQ(status.size(), 23u);
  EXPECT_EQ(h(Bytes(status.begin() + 2, status.begin() + 22)),
            "14 01 01 02 00 0A 07 75 00 14 04 23 02 07 80 04 38 00 00 62");
  // Full screen has to come between store and recall. It sets cropRight to 0, so the 1909 seen
  // after the recall must have come from the register.
  host.ask(fromHex("40 06 01 01 04 03 F1"));  // store register 3
  host.ask(fromHex("40 05 01 01 03 F6"));     // full screen
  EXPECT_EQ(device.tavi()->cropRight, 0);
  const Bytes recalled = host.ask(fromHex("40 06 01 01 05 03 F0"));  // recall register 3
  EXPECT_EQ(device.tavi()->cropRight, 1909);
  EXPECT_EQ(recalled[19], 0x00);
  EXPECT_EQ(recalled[20], 0x04);  // register 3 is stored
  // 5 + 1 + 1 + 1 + 0xF7 is 255, one short. The outer checksum is right because ask frames the
  // body, so the NACK comes from the inner check.
  EXPECT_EQ(h(host.ask(fromHex("40 05 01 01 01 F7"))), "03 03 FA");  // bad inner checksum: NACK
}

TEST(EmulatedDevice, BadHostFramesAreRecordedAndNotAnswered) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  Host host(bus, device);
  // Built by hand because Host::request would add a correct checksum. Byte 0 is the report id, so
  // the frame starts at 1; 3 + 7 + 0xF7 is 257, where 0xF6 would give 256.
  Bytes report(64, 0);
  report[1] = 3, report[2] = 7, report[3] = 0xF7;  // wrong checksum
  bus.write(host.handle, report.data(), report.size());
  EXPECT_EQ(h(host.replyFrame()), "03 03 FA");
  // A wrong checksum gets a NACK, but a length of 70, more than the report can hold, gets no
  // answer at all, so the read returns 0.
  report[1] = 70;  // bogus length
  bus.write(host.handle, report.data(), report.size());
  EXPECT_EQ(host.readResult(), 0);
  ASSERT_EQ(bus.record().size(), 4u);  // plug-in, two writes, one answer
  EXPECT_EQ(bus.record()[1].note, "bad checksum");
  EXPECT_EQ(bus.record()[3].note, "bogus length");
}

TEST(EmulatedDevice, RecordCarriesTheHostTick) {
  Bus bus;
  // Set before add, because the plug-in entry takes the tick of that moment.
  bus.setHostTick(5);
  Device& device = bus.add(twoMenuDevice());
  Host host(bus, device);
  bus.setHostTick(12);
  host.request({7});
  // The answer is recorded with the tick at which the host reads it, 13, and not with that of the
  // request, 12.
  bus.setHostTick(13);
  host.read();
  const std::vector<RecordEntry>& record = bus.record();
  ASSERT_EQ(record.size(), 3u);
  EXPECT_EQ(record[0].kind, RecordEntry::Kind::PlugIn);
  EXPECT_EQ(record[0].tick, 5);
  EXPECT_EQ(record[0].note, "Korvel 3.0");
  EXPECT_EQ(record[1].tick, 12);
  EXPECT_EQ(record[1].device, "Unit A");
  EXPECT_EQ(record[2].kind, RecordEntry::Kind::ToHost);
  EXPECT_EQ(record[2].tick, 13);
  EXPECT_EQ(record[2].reportLength, 64u);
  EXPECT_EQ(record[2].frame[1], 8);
}

TEST(EmulatedDevice, UnsolicitedMessagesQueueBehindEarlierAnswers) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  Host host(bus, device);
  // Sent first but not due until tick 10, so the answer to the later request overtakes it and the
  // next read finds nothing until the tick is moved.
  device.send({0x80, 0x02}, 10);
  host.request({7});
  EXPECT_EQ(host.replyFrame()[1], 8);
  EXPECT_EQ(host.readResult(), 0);
  bus.setHostTick(10);
  EXPECT_EQ(h(host.replyFrame()), "04 80 02 7A");
}

}  // namespace
}  // namespace emulator
