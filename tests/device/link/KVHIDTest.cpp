/*
 * Runs KVHID against a scripted backend, so that opening, reading, writing and closing need no USB
 * device. The fixture installs the backend and shares one FakeSeam between it and the handles it
 * gives out: a test sets fields of the seam to choose what happens next, then reads from it what
 * reached the handle. The text reported after opening is copied when a handle is made, so it must
 * be set before openConnection; the other settings are read at the call that uses them. The tests
 * pin down the error text, the latch that refuses writes after a failure, and the count of answers
 * still owed.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/Exceptions.h"
#include "device/link/KVHID.h"
#include "platform/Hid.h"
#include "support/LogCapture.h"

namespace {

// What the fake seam does and what it saw; shared by the backend and its handles.
struct FakeSeam {
  // Opening
  bool openGivesNothing = false;
  QString errorAfterOpen = QStringLiteral("Success");
  // Reading: reports in turn; a null entry makes that read fail with readError.
  std::deque<std::optional<QByteArray>> reports;
  QString readError = QStringLiteral("hid_read_timeout: unexpected poll error (device disconnected)");
  // Writing
  int writeResult = 0;  // 0: the report's length
  QString writeError = QStringLiteral("No such device");
  int inputReportLength = 64;

  QStringList openedPaths;
  // Failed writes are recorded too, because the fake stores the report before it looks at
  // writeResult. An empty list therefore proves that KVHID stopped the message itself.
  std::vector<QByteArray> written;
  std::vector<size_t> readSizes;
  bool nonBlocking = false;
  bool closed = false;
};

// Reads, writes and setNonBlocking each replace lastError, so error() tells how the latest of them
// went. The seam is held by reference and must outlive the handle.
class FakeDevice : public HidDevice {
 public:
  explicit FakeDevice(FakeSeam& seam) : seam(seam), lastError(seam.errorAfterOpen) {}
  int read(unsigned char* data, size_t maxLength) override {
    seam.readSizes.push_back(maxLength);
    // An empty queue is a good read of 0 bytes, unlike a null entry, which returns -1 and sets the
    // error text.
    if (seam.reports.empty()) return succeed(0);
    std::optional<QByteArray> report = seam.reports.front();
    seam.reports.pop_front();
    if (!report) return fail(seam.readError);
    // The report has already left the queue, so bytes beyond maxLength are lost: of 80 bytes read
    // with a limit of 64, the last 16 do not come with the next read.
    const size_t n = std::min(maxLength, static_cast<size_t>(report->size()));
    std::copy_n(report->constData(), n, data);
    return succeed(static_cast<int>(n));
  }
  int write(const unsigned char* data, size_t length) override {
    seam.written.emplace_back(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
    if (seam.writeResult == -1) return fail(seam.writeError);
    return succeed(seam.writeResult == 0 ? static_cast<int>(length) : seam.writeResult);
  }
  bool setNonBlocking(bool on) override {
    seam.nonBlocking = on;
    // This puts "Success" over the text the handle was opened with, so an opening error can be
    // seen only before this call.
    return succeed(0) == 0;
  }
  QString error() const override { return lastError; }
  int inputReportLength() const override { return seam.inputReportLength; }
  void close() override { seam.closed = true; }

 private:
  int succeed(int n) {
    lastError = QStringLiteral("Success");
    return n;
  }
  int fail(const QString& why) {
    lastError = why;
    return -1;
  }
  FakeSeam& seam;
  QString lastError;
};

class FakeBackend : public HidBackend {
 public:
  explicit FakeBackend(FakeSeam& seam) : seam(seam) {}
  std::vector<HidDeviceInfo> enumerate() override { return {}; }
  std::unique_ptr<HidDevice> openPath(const QString& path) override {
    seam.openedPaths.append(path);
    if (seam.openGivesNothing) return nullptr;
    return std::make_unique<FakeDevice>(seam);
  }

 private:
  FakeSeam& seam;
};

HidDeviceInfo record() {
  HidDeviceInfo info;
  info.path = QStringLiteral("/dev/hidraw7");
  info.productId = 2064;
  info.productString = QStringLiteral("Korvel 3.0");
  return info;
}

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray block;
  for (int v : values) block.append(static_cast<char>(v));
  return block;
}

class KVHIDTest : public ::testing::Test {
 protected:
  // The order of these members matters: the backend refers to the seam, and the installed scope to
  // the backend. They are destroyed in reverse, so the scope ends while its backend still exists.
  FakeSeam seam;
  FakeBackend backend{seam};
  ScopedHidBackend installed{backend};
  LogCapture log;

  std::unique_ptr<KVHID> opened() {
    auto hid = std::make_unique<KVHID>(record());
    // EXPECT is used because ASSERT needs a function that returns void; after a failed open the
    // caller still gets the object.
    EXPECT_TRUE(hid->openConnection(nullptr));
    return hid;
  }
};

TEST_F(KVHIDTest, WithoutRecordNothingOpensAndReadsRaise) {
  KVHID hid;
  EXPECT_EQ(hid.Error(), QString());
  EXPECT_EQ(hid.productString(), QString());
  EXPECT_EQ(hid.productID(), -1);
  EXPECT_FALSE(hid.usbProperties().has_value());
  // Without a record a write gives 0, while with a record but no handle it gives -1, as the next
  // test shows.
  EXPECT_EQ(hid.Write(bytes({7})), 0);
  EXPECT_FALSE(hid.openConnection(nullptr));
  EXPECT_THROW(hid.Read(), NilObjectException);
  hid.Close();
  EXPECT_TRUE(seam.openedPaths.isEmpty());
  EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(KVHIDTest, NeverOpenedIsNotConnected) {
  KVHID hid(record());
  EXPECT_EQ(hid.Error(), "Not connected!");
  EXPECT_EQ(hid.Write(bytes({3, 7, 0xF6})), -1);
  EXPECT_THROW(hid.Read(), NilObjectException);
  EXPECT_FALSE(hid.writeError);  // no handle is no write failure
  EXPECT_TRUE(log.lines.isEmpty());
  EXPECT_EQ(hid.productString(), "Korvel 3.0");
  EXPECT_EQ(hid.productID(), 2064);
}

TEST_F(KVHIDTest, OpenThatGivesNoHandleFails) {
  seam.openGivesNothing = true;
  KVHID hid(record());
  EXPECT_FALSE(hid.openConnection(nullptr));
  EXPECT_EQ(seam.openedPaths, QStringList{"/dev/hidraw7"});
  EXPECT_TRUE(log.contains("_ERR: openConnection, Self.hid == Nil."));
  EXPECT_EQ(hid.Error(), "Not connected!");
  EXPECT_THROW(hid.Read(), NilObjectException);
}

TEST_F(KVHIDTest, OpenWithErrorFailsAndKeepsTheHandleAndItsText) {
  seam.errorAfterOpen = QStringLiteral("Permission denied");
  KVHID hid(record());
  EXPECT_FALSE(hid.openConnection(nullptr));
  EXPECT_TRUE(log.contains("_ERR: openConnection failed: Permission denied"));
  EXPECT_EQ(hid.Error(), "Permission denied");
  // KVHID must look at the error before it switches to non-blocking: the fake's setNonBlocking
  // would have replaced "Permission denied" with "Success".
  EXPECT_FALSE(seam.nonBlocking);
}

TEST_F(KVHIDTest, SuccessLowerCaseStillOpens) {
  seam.errorAfterOpen = QStringLiteral("success");
  KVHID hid(record());
  EXPECT_TRUE(hid.openConnection(nullptr));
}

TEST_F(KVHIDTest, OpenIsNonBlockingAndErrorIsSuccessAfterGoodCalls) {
  auto hid = opened();
  EXPECT_TRUE(seam.nonBlocking);
  EXPECT_EQ(hid->Error(), "Success");
  seam.reports = {bytes({3, 2, 0xFB}), std::nullopt, bytes({3, 2, 0xFB})};
  EXPECT_EQ(hid->Read(), bytes({3, 2, 0xFB}));
  EXPECT_EQ(hid->Error(), "Success");
  // A failed read gives nothing; its reason shows in Error until the next good call.
  EXPECT_TRUE(hid->Read().isEmpty());
  EXPECT_EQ(hid->Error(), seam.readError);
  EXPECT_FALSE(hid->Read().isEmpty());
  EXPECT_EQ(hid->Error(), "Success");
  EXPECT_GT(hid->Write(bytes({3, 7, 0xF6})), 0);
  EXPECT_EQ(hid->Error(), "Success");
}

TEST_F(KVHIDTest, ReadAsksForAtMost64Bytes) {
  auto hid = opened();
  seam.reports = {QByteArray(80, '\x01')};
  EXPECT_EQ(hid->Read().size(), 64);
  EXPECT_EQ(seam.readSizes, std::vector<size_t>{64});
}

TEST_F(KVHIDTest, WritePadsToTheInputReportLength) {
  struct Case {
    int inputReportLength;
    QByteArray message;
    qint64 result;
  };
  const QByteArray version = bytes({3, 7, 0xF6});
  const QByteArray sevenBytes = bytes({7, 24, 3, 0, 0, 0, 0xDE});
  const Case cases[] = {
      {64, sevenBytes, 64},
      {64, version, 64},
      {65, version, 65},
      {8, sevenBytes, 8},            // exactly fits: report id and seven bytes
      {64, QByteArray(63, 1), 64},   // the longest message that fits 64
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inputReportLength);
    seam.inputReportLength = c.inputReportLength;
    seam.written.clear();
    auto hid = opened();
    // The result is the length of the padded report, not of the message: three bytes sent with a
    // report length of 64 give 64.
    EXPECT_EQ(hid->Write(c.message), c.result);
    ASSERT_EQ(seam.written.size(), 1u);
    const QByteArray& report = seam.written[0];
    ASSERT_EQ(report.size(), c.inputReportLength);
    EXPECT_EQ(report[0], '\0');
    EXPECT_EQ(report.mid(1, c.message.size()), c.message);
    // What remains is zeros: with a length of 64, seven message bytes follow the report id and
    // leave 56 of them, while 63 message bytes leave none.
    EXPECT_EQ(report.mid(1 + c.message.size()), QByteArray(c.inputReportLength - 1 - c.message.size(), '\0'));
  }
}

TEST_F(KVHIDTest, MessageThatDoesNotFitIsRefusedAndLatches) {
  // Seven bytes and the report id need 8, so a length of 7 is one short; -1 is what KVHID itself
  // reports without an open handle.
  for (int length : {7, -1}) {
    SCOPED_TRACE(length);
    seam.inputReportLength = length;
    seam.written.clear();
    auto hid = opened();
    EXPECT_EQ(hid->Write(bytes({7, 24, 3, 0, 0, 0, 0xDE})), -1);
    EXPECT_TRUE(seam.written.empty());
    EXPECT_TRUE(hid->writeError);
    EXPECT_FALSE(hid->inReadWait());
  }
}

TEST_F(KVHIDTest, FailedWriteLatchesAndLaterWritesAreRefusedUntouched) {
  auto hid = opened();
  seam.writeResult = -1;
  EXPECT_EQ(hid->Write(bytes({3, 7, 0xF6})), -1);
  EXPECT_TRUE(hid->writeError);
  EXPECT_EQ(hid->Error(), "No such device");
  EXPECT_TRUE(hid->inReadWait());  // the failed write was handed to the handle
  seam.reports = {bytes({3, 2, 0xFB})};
  EXPECT_FALSE(hid->Read().isEmpty());
  EXPECT_FALSE(hid->inReadWait());

  // The handle would accept a write again, so the refusal below comes from the latch alone. A good
  // read in between has not lifted it.
  seam.writeResult = 0;
  log.clear();
  EXPECT_EQ(hid->Write(bytes({3, 7, 0xF6})), -1);
  EXPECT_EQ(log.lines, QStringList{"_ERR: KVHID.Write(): Already in writeError."});
  EXPECT_EQ(seam.written.size(), 1u);
  EXPECT_FALSE(hid->inReadWait());  // the refused write was not counted
}

TEST_F(KVHIDTest, LinkSetLatchRefusesWrites) {
  auto hid = opened();
  hid->writeError = true;
  EXPECT_EQ(hid->Write(bytes({3, 7, 0xF6})), -1);
  EXPECT_TRUE(seam.written.empty());
}

TEST_F(KVHIDTest, InReadWaitCountsReportsNotEmptyReads) {
  auto hid = opened();
  EXPECT_FALSE(hid->inReadWait());
  hid->Write(bytes({3, 7, 0xF6}));
  hid->Write(bytes({3, 5, 0xF8}));
  EXPECT_TRUE(hid->inReadWait());
  EXPECT_TRUE(hid->Read().isEmpty());  // nothing waiting: not counted
  seam.reports = {bytes({3, 2, 0xFB})};
  hid->Read();
  // Two writes and one report leave one answer owed.
  EXPECT_TRUE(hid->inReadWait());
  seam.reports = {std::nullopt};  // a failed read is not counted either
  hid->Read();
  EXPECT_TRUE(hid->inReadWait());
  seam.reports = {bytes({3, 2, 0xFB})};
  hid->Read();
  EXPECT_FALSE(hid->inReadWait());
}

TEST_F(KVHIDTest, WritesThatAwaitNoAnswerAndGivenUpAnswersOweNoRead) {
  auto hid = opened();
  hid->Write(bytes({3, 1, 0xFC}), false);  // the idle ping is not answered in kind
  EXPECT_FALSE(hid->inReadWait());
  hid->Write(bytes({3, 7, 0xF6}));
  hid->Write(bytes({3, 5, 0xF8}));
  EXPECT_TRUE(hid->inReadWait());
  hid->ForgetOutstandingAnswers();  // the link times out and asks again
  EXPECT_FALSE(hid->inReadWait());
  seam.reports = {bytes({3, 2, 0xFB})};
  // The count is already zero here, so this report has no write to settle.
  hid->Read();  // a late answer after that owes nothing either
  EXPECT_FALSE(hid->inReadWait());
}

TEST_F(KVHIDTest, InputReportLengthIsTheOpenDevicesOnly) {
  seam.inputReportLength = 32;
  KVHID closed(record());
  EXPECT_EQ(closed.inputReportLength(), -1);
  EXPECT_EQ(opened()->inputReportLength(), 32);
}

TEST_F(KVHIDTest, UsbPropertiesIsANewDictionaryWithOnlyThePath) {
  KVHID hid(record());
  std::optional<KVHID::UsbProperties> first = hid.usbProperties();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->keys(), QStringList{"path"});
  EXPECT_EQ(first->value("path"), "/dev/hidraw7");
  first->insert("path", "changed");
  // The second call builds its dictionary afresh, so the caller's change to the first one does not
  // show.
  EXPECT_EQ(hid.usbProperties()->value("path"), "/dev/hidraw7");
}

TEST_F(KVHIDTest, CloseClosesTheOpenHandleOnly) {
  KVHID never(record());
  never.Close();
  EXPECT_FALSE(seam.closed);
  auto hid = opened();
  hid->Close();
  EXPECT_TRUE(seam.closed);
}

}  // namespace
