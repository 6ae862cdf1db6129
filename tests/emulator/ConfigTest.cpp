/*
 * Tests how JSON becomes devices on a bus and how those devices then behave. Most checks go
 * through Host, which exchanges real frames with a device, so they cover the path from a
 * configuration key to the bytes a host reads. Schedules and delays are tested by moving the bus
 * clock by hand with setHostTick(); the ticks in a test therefore have to rise in the order of the
 * events it expects. Malformed configuration and input must throw std::runtime_error.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "Config.h"
#include "EmulatorTestSupport.h"

namespace emulator {
namespace {

using testing::Host;
using testing::twoMenuDescription;

TEST(EmulatorConfig, ReadsDevicesWithBehavioursAndSchedules) {
  QTemporaryDir dir;
  {
    // The enclosing block closes the stream, which flushes the file before configure() opens it.
    std::ofstream description(dir.filePath("unit.json").toStdString());
    description << twoMenuDescription().dump();
  }
  // Both spellings of a body appear here: hex text for the replacement answer and an array of
  // numbers for the unsolicited message.
  const nlohmann::json config = nlohmann::json::parse(R"({
    "devices": [
      {"label": "A", "description": "unit.json", "productString": "Korvel Enhanced", "productId": 2050,
       "serialNumber": "SN-9", "inputReportLength": 32, "protocolVersion": 0,
       "vantor": {"serialNumber": "V1", "swVersion": "1.1", "hwVersion": "C"},
       "kernel": {"productString": "Korvel", "productId": 2304},
       "plug": [{"atMs": 0, "event": "plugIn"}, {"atMs": 50, "event": "unplug"},
                {"atMs": 70, "event": "plugIn", "mode": "kernel"}],
       "faults": [{"kind": "refuse", "command": 7, "times": 1},
                  {"kind": "delay", "command": 5, "delayMs": 3},
                  {"kind": "replace", "command": 24, "body": "19 00 7F FF"}],
       "messages": [{"atMs": 10, "body": [128, 2]}]},
      {"label": "B", "description": "unit.json", "tavi": {"aspect": 2}, "plug": [{"atMs": 20}]}
    ]})");
  Bus bus;
  configure(bus, config, dir.path().toStdString());
  ASSERT_EQ(bus.devices().size(), 2u);
  Device& a = *bus.find("A");
  EXPECT_EQ(a.config().inputReportLength, 32);
  EXPECT_EQ(a.usbSerialNumber(), "SN-9");
  ASSERT_EQ(bus.enumerate().size(), 1u);  // B comes at 20
  EXPECT_EQ(bus.enumerate()[0].productString, "Korvel Enhanced");

  Host host(bus, a);
  // The fault has "times": 1, so the first request uses it up and the second gets the ordinary
  // version reply, 8.
  EXPECT_EQ(host.ask({7})[1], 4);   // refused once
  EXPECT_EQ(host.ask({7})[1], 8);
  EXPECT_EQ(host.ask({0x60})[1], 4);  // protocol 0 refuses the system information
  // Length 06, then the replacement body as configured, then a checksum that brings the sum of the
  // frame to 0 modulo 256: 06 + 19 + 00 + 7F + FF is 19D, and 9D + 63 is 100.
  EXPECT_EQ(hex(host.ask({24, 0})), "06 19 00 7F FF 63");
  // Asked at tick 0 with a delay of 3, so nothing can be read at tick 2 and the header reply
  // arrives at tick 3.
  host.request({5});
  bus.setHostTick(2);
  EXPECT_EQ(host.readResult(), 0);
  bus.setHostTick(3);
  EXPECT_EQ(host.replyFrame()[1], 6);
  bus.setHostTick(10);
  EXPECT_EQ(hex(host.replyFrame()), "04 80 02 7A");

  bus.setHostTick(20);
  EXPECT_EQ(bus.enumerate().size(), 2u);
  EXPECT_TRUE(bus.find("B")->tavi().has_value());
  bus.setHostTick(50);
  // A read of 0 above meant that no report was due yet; -1 means the device behind the handle is
  // gone.
  EXPECT_EQ(host.readResult(), -1);
  bus.setHostTick(70);
  EXPECT_EQ(a.mode(), Mode::Kernel);
  EXPECT_EQ(a.usbIdentity().productString, "Korvel");
}

// The first entry is valid and the second holds the unknown fault kind, so "device 1" in the
// message shows that entries are counted from 0.
TEST(EmulatorConfig, ErrorsNameTheDeviceAndTheKey) {
  const nlohmann::json config = nlohmann::json::parse(R"({
    "devices": [{"description": {"format": 1, "menu": []}},
                {"description": {"format": 1, "menu": []}, "faults": [{"kind": "explode"}]}]})");
  Bus bus;
  try {
    configure(bus, config, ".");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "device 1: unknown fault kind \"explode\"");
  }
  EXPECT_THROW(configure(bus, nlohmann::json::parse(R"({"devices": [{"description": {"format": 2}}]})"), "."),
               std::runtime_error);
  EXPECT_THROW(configure(bus, nlohmann::json::parse(R"({"devices": [{}]})"), "."), std::runtime_error);
}

// The devices that scripts/run starts the program with.
TEST(EmulatorConfig, BundledDevicesLoadAndIdentify) {
  const QDir folder(QStringLiteral(KORVEL_EMULATOR_RESOURCES));
  const QStringList configs = folder.entryList({"*.json"}, QDir::Files);
  int devices = 0;
  for (const QString& name : configs) {
    SCOPED_TRACE(name.toStdString());
    std::ifstream in(folder.filePath(name).toStdString());
    const nlohmann::json json = nlohmann::json::parse(in);
    // The folder also holds bare descriptions. They have no devices to talk to, so it is enough
    // that they load.
    if (!json.contains("devices")) {
      EXPECT_NO_THROW(Description::fromJson(json));
      continue;
    }
    Bus bus;
    ASSERT_NO_THROW(configureFromFile(bus, folder.filePath(name).toStdString()));
    // Far enough ahead for the schedules of the bundled devices to have brought each one onto the
    // bus.
    bus.setHostTick(100000);
    for (const auto& device : bus.devices()) {
      ++devices;
      ASSERT_TRUE(device->pluggedIn());
      Host host(bus, *device);
      EXPECT_EQ(host.ask({5})[1], 6);
      const Bytes count = host.ask({16});
      // Byte 0 of a reply is the frame length and byte 1 the command, so the menu count stands at
      // index 2.
      ASSERT_GE(count[2], 1);
      for (int m = 0; m < count[2]; ++m) {
        const Bytes header = host.ask({18, static_cast<uint8_t>(m)});
        EXPECT_EQ(header[1], 19);
        // In a menu header, index 2 repeats the menu number, index 3 is the number of entries and
        // the entries start at index 4.
        for (int i = 0; i < header[3]; ++i) {
          const int n = header[4 + i];
          // Skips the layout codes 252 to 255, which stand among the control numbers but have no
          // definition to ask for.
          if (n > 200) continue;
          EXPECT_EQ(host.ask({20, static_cast<uint8_t>(n)})[1], 21) << "control " << n;
        }
      }
    }
  }
  // Without this an empty or misplaced resource folder would pass, as the loop would have checked
  // nothing.
  EXPECT_GE(devices, 2);
}

TEST(EmulatorInput, ChangesAValueAtTheDeviceWhichTheNextRequestReports) {
  Bus bus;
  DeviceConfig config;
  config.description = Description::fromJson(twoMenuDescription());
  config.label = "A";
  Device& device = bus.add(config);
  Host host(bus, device);
  applyInput(bus, R"({"device": "A", "control": 0, "value": 40})");
  EXPECT_EQ(device.value(0), 40);
  // The value 40 is sent high byte first as 00 28, between the control number 00 and the display
  // byte 00.
  EXPECT_EQ(hex(host.ask({24, 0})), "07 19 00 00 28 00 B8");
  // Kept in the control's range, as the device keeps it.
  applyInput(bus, R"({"device": "A", "control": 0, "value": -1000})");
  EXPECT_EQ(device.value(0), -100);

  // Covers broken JSON, a wrong top-level type, an unknown device, a missing or mistyped control
  // and numbers out of bounds. Note that 70000 is refused outright, whereas -1000 above was
  // accepted and clamped.
  const char* bad[] = {
      "not json", R"(["A"])", R"({"device": "B", "control": 0, "value": 1})", R"({"device": "A", "value": 1})",
      R"({"device": "A", "control": 2, "value": 1})", R"({"device": "A", "control": 9, "value": 1})",
      R"({"device": "A", "control": 300, "value": 1})", R"({"device": "A", "control": 0, "value": 70000})",
      R"({"device": "A", "control": "0", "value": 1})",
  };
  for (const char* line : bad) {
    EXPECT_THROW(applyInput(bus, line), std::runtime_error) << line;
  }
  // The value is still the one set before the loop, so no refused line changed it on its way to
  // the exception.
  EXPECT_EQ(device.value(0), -100);
}

}  // namespace
}  // namespace emulator

namespace emulator {
namespace {

// The firmware keys: a chosen failure for a chosen S-record, the co-processor
// version after its bootloader, a pull-out after a chosen record.
TEST(EmulatorConfig, FirmwareBehaviour) {
  // The description is given inline, so the test needs no file.
  const DeviceConfig c = deviceConfig(nlohmann::json::parse(R"({
    "description": {"format": 1, "menu": []}, "sRecordFailure": {"record": 3, "code": 2},
    "vantorSwVersionAfterBootloader": "1.10", "unplugAfterRecord": 5, "replugGapMs": 700})"), ".");
  EXPECT_EQ(c.firmware.failRecord, 3);
  EXPECT_EQ(c.firmware.failCode, 2);
  EXPECT_EQ(c.firmware.vantorSwVersionAfterBootloader, "1.10");
  EXPECT_EQ(c.firmware.unplugAfterRecord, 5);
  EXPECT_EQ(c.firmware.replugGap, 700);
  // In turn: a failure without its code, a code too large for a byte, and a record number written
  // as a string.
  for (const char* bad : {R"({"description": {"format": 1, "menu": []}, "sRecordFailure": {"record": 3}})",
                          R"({"description": {"format": 1, "menu": []}, "sRecordFailure": {"record": 1, "code": 300}})",
                          R"({"description": {"format": 1, "menu": []}, "unplugAfterRecord": "5"})"})
    EXPECT_THROW(deviceConfig(nlohmann::json::parse(bad), "."), std::runtime_error) << bad;
}

}  // namespace
}  // namespace emulator
