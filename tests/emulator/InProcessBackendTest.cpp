/*
 * Tests the path from KVHID through the installed backend to the bus and back. In each test the
 * backend is built before any lookup, because onlyDevice and KVHID reach the bus through
 * HidBackend::instance(). The bus record then shows what arrived, at which tick and in what report
 * size. The last two tests unplug the device after and before opening, to see how the failure
 * reaches the caller.
 */
#include <gtest/gtest.h>

#include "EmulatorTestSupport.h"
#include "InProcessBackend.h"
#include "device/link/KVHID.h"

namespace emulator {
namespace {

using testing::twoMenuDevice;

// The explicit size keeps zero bytes, which frames contain; a plain char pointer would stop at the
// first one.
QByteArray q(const Bytes& bytes) { return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())); }

// EXPECT, since ASSERT needs a function that returns void. An empty list gives a default info, so
// front() is not called on it.
HidDeviceInfo onlyDevice() {
  const std::vector<HidDeviceInfo> found = HidBackend::instance().enumerate();
  EXPECT_EQ(found.size(), 1u);
  return found.empty() ? HidDeviceInfo{} : found.front();
}

TEST(InProcessBackend, RoutesTheSeamToTheBusWhileItLives) {
  Bus bus;
  bus.add(twoMenuDevice());
  HidBackend* before = &HidBackend::instance();
  {
    // The inner scope ends the backend's life before the last check, which expects the earlier
    // backend to be back.
    InProcessBackend backend(bus);
    EXPECT_EQ(&HidBackend::instance(), &backend);
    const HidDeviceInfo info = onlyDevice();
    EXPECT_EQ(info.productString, "Korvel 3.0");
    EXPECT_EQ(info.productId, 2064);
    EXPECT_EQ(info.serialNumber, "S123");
  }
  EXPECT_EQ(&HidBackend::instance(), before);
}

TEST(InProcessBackend, KVHIDWritesPaddedFramesAndReadsTheAnswers) {
  // 64 is also the fallback length, so only the 32 run shows that the declared length is used.
  for (int reportLength : {64, 32}) {
    SCOPED_TRACE(reportLength);
    DeviceConfig config = twoMenuDevice();
    config.inputReportLength = reportLength;
    Bus bus;
    Device& device = bus.add(config);
    InProcessBackend backend(bus);
    KVHID hid(onlyDevice());
    ASSERT_TRUE(hid.openConnection(nullptr));
    EXPECT_EQ(hid.Error(), "Success");

    bus.setHostTick(7);
    EXPECT_EQ(hid.Write(q(fromHex("03 07 F6"))), reportLength);
    // The write starts the wait and reading the reply ends it.
    EXPECT_TRUE(hid.inReadWait());
    bus.setHostTick(8);
    const QByteArray reply = hid.Read();
    EXPECT_FALSE(hid.inReadWait());
    ASSERT_EQ(reply.size(), reportLength);
    // 0F is 15, the length of the frame; the rest of the report is padding.
    EXPECT_EQ(reply.left(15), q(fromHex("0F 08 32 2E 31 00 42 00 53 31 32 33 00 00 2D")));
    EXPECT_TRUE(hid.Read().isEmpty());
    EXPECT_EQ(hid.Error(), "Success");

    const std::vector<RecordEntry>& record = bus.record();
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[1].kind, RecordEntry::Kind::ToDevice);
    EXPECT_EQ(record[1].tick, 7);
    EXPECT_EQ(hex(record[1].frame), "03 07 F6");
    // The record holds the 3-byte frame without its padding, and the size of the report
    // separately.
    EXPECT_EQ(record[1].reportLength, static_cast<size_t>(reportLength));
    EXPECT_EQ(record[2].kind, RecordEntry::Kind::ToHost);
    EXPECT_EQ(record[2].tick, 8);
    EXPECT_EQ(bus.frames(device, RecordEntry::Kind::ToHost).size(), 1u);
  }
}

TEST(InProcessBackend, UnpluggedDeviceShowsInErrorAndLatchesTheWrite) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  InProcessBackend backend(bus);
  KVHID hid(onlyDevice());
  ASSERT_TRUE(hid.openConnection(nullptr));
  device.unplug(bus.now());
  // A failed read gives the same empty array as having no data; Error() makes the difference.
  EXPECT_TRUE(hid.Read().isEmpty());
  EXPECT_EQ(hid.Error(), "hid_read_timeout: unexpected poll error (device disconnected)");
  EXPECT_EQ(hid.Write(q(fromHex("03 07 F6"))), -1);
  EXPECT_TRUE(hid.writeError);
  EXPECT_EQ(hid.Error(), "No such device");
  EXPECT_TRUE(HidBackend::instance().enumerate().empty());
}

TEST(InProcessBackend, OpeningAGoneDeviceFails) {
  Bus bus;
  Device& device = bus.add(twoMenuDevice());
  InProcessBackend backend(bus);
  // The info is taken while the device is still plugged in, so the failure comes from opening the
  // path and not from the lookup.
  KVHID hid(onlyDevice());
  device.unplug(bus.now());
  EXPECT_FALSE(hid.openConnection(nullptr));
  EXPECT_EQ(hid.Error(), "Not connected!");
}

}  // namespace
}  // namespace emulator
