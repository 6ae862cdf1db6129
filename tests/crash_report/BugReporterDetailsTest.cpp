/*
 * Checks the details block of a crash report: its memory figures, the order of its entries and the
 * parts that appear only for an exception, a native stack, high memory use or visible windows. The
 * fixture feeds fixed machine and process facts into SystemFacts, SetDetails builds the text in
 * iDetails, and the tests split that text at line feeds. A further test covers the other source of
 * program state, the record handed over by a process that failed.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

#include "app/App.h"
#include "core/HalvCore.h"
#include "crash_report/BugReporter.h"
#include "platform/CrashHandOver.h"
#include "platform/SystemFacts.h"
#include "support/LogCapture.h"

namespace {

// The unit is chosen before rounding: 1499.6 is below 1500, stays in bytes and prints as 1500.
// 1500 bytes are 1.46 KB and print as 1 KB; 1535999 bytes are just under 1500 KB, while 1536000
// reach it and become 1 MB. Megabytes are the last unit, so 3 GiB print as 3072 MB. Negative
// values lie below the limit and stay in bytes.
TEST(FormatMemory, StaysInAUnitUpTo1500AndHasNoUnitAboveMegabytes) {
  struct Case {
    double bytes;
    const char* text;
  };
  for (const Case& c : {Case{0, "0 Bytes"}, Case{1499, "1499 Bytes"}, Case{1500, "1 KB"},
                        Case{1535999, "1500 KB"}, Case{1536000, "1 MB"}, Case{-5, "-5 Bytes"},
                        Case{3.0 * 1024 * 1024 * 1024, "3072 MB"}, Case{1499.6, "1500 Bytes"}})
    EXPECT_EQ(BugReporter::FormatMemory(c.bytes), c.text) << c.bytes;
}

class DetailsTest : public ::testing::Test {
 protected:
  // The fake facts must be in place before a test calls SetDetails. The recent log is shared by
  // the whole process, so it is emptied both here and in TearDown.
  void SetUp() override {
    SystemFacts::Machine machine;
    machine.userName = "ada";
    machine.computerName = "bench-7";
    machine.osName = "Debian GNU/Linux 12 (bookworm)";
    machine.osVersion = "linux 6.1.0";
    machine.processorCount = 8;
    machine.physicalRam = 16.0 * 1024 * 1024 * 1024;
    // With pages of 4 KB, 100 free pages give 400 KB. Total free is free plus inactive, 300 pages
    // or 1200 KB; total used is active plus wired, 350 pages or 1400 KB.
    machine.pageSize = 4096;
    machine.freePages = 100;
    machine.inactivePages = 200;
    machine.activePages = 300;
    machine.wiredPages = 50;
    process.commandLine = "/opt/korvel/bin/korvel-control";
    // Sizes are divided by 1024 twice and rounded to the nearest number: 50e6 bytes are 47.7 MB
    // and print as 48, 60e6 are 57.2 and print as 57.
    process.residentSize = 50e6;
    process.virtualSize = 700e6;
    process.maxResidentSize = 60e6;
    process.pageIns = 12;
    process.memoryInUse = 8e6;
    SystemFacts::setFake(machine, process);
    HalvCore::clearRecentLog();
    window.ReasonText = "Signal 11 on Linux";
  }
  void TearDown() override {
    SystemFacts::clearFake();
    HalvCore::clearRecentLog();
  }
  // Splits at line feeds only. Carriage returns inside the program state stay within one entry,
  // and a closing line feed yields a last, empty entry.
  QStringList entries() const { return window.iDetails.split('\n'); }
  // A member rather than a local of SetUp, so that a test can change single values and set the
  // fake again.
  SystemFacts::Process process;
  BugReporter window;
};

TEST_F(DetailsTest, ANativeReportHasTheMachineTheProcessAndTheBacktraceButNoException) {
  window.BackTraceLines = {"korvel-control(Korvel::KVCommControl()+0x4f) [0x55d0c2a1b3f4]", "libc.so.6(+0x271ca)"};
  LogCapture log;
  // A null exception selects the native form of the report.
  window.SetDetails(nullptr);
  const QStringList e = entries();
  // Stops here on a short block, before the fixed indexes below are read.
  ASSERT_GE(e.size(), 40);
  EXPECT_EQ(e[0], "Signal 11 on Linux");
  EXPECT_EQ(e[1], "");
  // Only the century is compared, as the date comes from the running clock.
  EXPECT_TRUE(e[2].startsWith("Current date: 20")) << e[2].toStdString();
  EXPECT_EQ(e[4], "Executable Name: " + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  for (const char* line :
       {"Version: 3.2.1.849", "Short Version: 3.2.1", "User name: ada", "Computer name: bench-7",
        "OS Name: Debian GNU/Linux 12 (bookworm)", "OS Version: linux 6.1.0", "ProcessorCount: 8",
        "CommandLine: /opt/korvel/bin/korvel-control", "PhysicalRAM: 16384 MB", "Runtime.MemoryUsed: 8 MB",
        "Application Resident Size: 48 MB", "Application Virtual Size: 668 MB",
        "Application Integral Max Resident Size: 57 MB", "Application Page Ins: 12",
        "Computer Free Memory: 400 KB", "Computer Inactive Memory: 800 KB", "Computer Active Memory: 1200 KB",
        "Computer Wired Memory: 200 KB", "Computer Total Free Memory: 1200 KB",
        "Computer Total Used Memory: 1400 KB"})
    EXPECT_TRUE(e.contains(line)) << line;
  EXPECT_FALSE(window.iDetails.contains("Exception Type:"));
  EXPECT_FALSE(window.iDetails.contains("heavy memory"));

  // The native stack closes the block and stays out of the system log.
  const qsizetype at = e.indexOf("System Backtrace:");
  // Greater than zero, not just found, because the entry before the heading is read next.
  ASSERT_GT(at, 0);
  EXPECT_EQ(e[at - 1], "");
  EXPECT_EQ(e.mid(at + 1), QStringList({window.BackTraceLines[0], window.BackTraceLines[1], ""}));
  // Exactly one line end closes the block.
  EXPECT_TRUE(window.iDetails.endsWith("libc.so.6(+0x271ca)\n"));
  EXPECT_FALSE(log.contains("System Backtrace:"));
  EXPECT_FALSE(log.contains(window.BackTraceLines[0]));
  // Shows that the capture did receive the details, so the two absences above mean something.
  EXPECT_TRUE(log.contains("Computer name: bench-7"));
}

TEST_F(DetailsTest, AnExceptionBringsItsClassMessageNumberAndStack) {
  ReportedException error{"std::system_error", "Broken pipe", 32, {"frame one", "frame two"}, true};
  window.SetDetails(&error);
  const QStringList e = entries();
  const qsizetype at = e.indexOf("Exception Type: std::system_error");
  ASSERT_GT(at, 0);
  EXPECT_EQ(e[at - 1], "");
  // The exception's entries must follow each other in this order, with one empty entry between the
  // error number and the stack.
  EXPECT_EQ(e.mid(at, 7), QStringList({"Exception Type: std::system_error", "Message: Broken pipe",
                                       "Error Number: 32", "", "Quarnet Backtrace:", "frame one", "frame two"}));
  EXPECT_EQ(e[at + 7], "");
  EXPECT_FALSE(window.iDetails.contains("System Backtrace:"));

  // Without a stack the heading stays and nothing follows it.
  ReportedException bare{"Oops", "m", 0, {}, false};
  // The same window is filled a second time. The first heading found now has no frames after it,
  // so the new details replaced the old ones instead of being appended.
  window.SetDetails(&bare);
  const QStringList b = entries();
  const qsizetype heading = b.indexOf("Quarnet Backtrace:");
  ASSERT_GT(heading, 0);
  EXPECT_EQ(b[heading + 1], "");
}

// The limit is exclusive: exactly 2^31 bytes give no warning, one byte more does.
TEST_F(DetailsTest, TheMemoryWarningBeginsOneByteAbove2GiB) {
  for (const double peak : {2147483648.0, 2147483649.0}) {
    process.maxResidentSize = peak;
    SystemFacts::setFake(std::nullopt, process);
    window.SetDetails(nullptr);
    const QStringList e = entries();
    // Located by pattern, since the amount itself does not matter here.
    const qsizetype used = e.indexOf(QRegularExpression("^Computer Total Used Memory: .*"));
    ASSERT_GT(used, 0);
    if (peak > 2147483648.0)
      EXPECT_EQ(e.mid(used + 1, 3), QStringList({"", "This may be a crash due to heavy memory usage!", ""}));
    else
      EXPECT_NE(e[used + 2], "This may be a crash due to heavy memory usage!");
  }
}

TEST_F(DetailsTest, TheProgramStateEntryHasRunTimeDevicesAndRecentLog) {
  HalvCore::writeRecentLog("INFO: first");
  HalvCore::writeRecentLog("_ERR: second");
  window.SetDetails(nullptr);
  const QString cr(QChar(13));
  // No device: an empty line between the heading and "Recent Log:".
  const QRegularExpression state("^Run Time: [0-9.e+-]+\r Connected Korvels:\r\rRecent Log:\rINFO: first\r_ERR: second$");
  bool found = false;
  // One entry has to match the whole pattern, which also proves that the state is not broken up by
  // line feeds.
  for (const QString& entry : entries()) found = found || state.match(entry).hasMatch();
  EXPECT_TRUE(found) << window.iDetails.toStdString();
  // With no native stack the block ends with the empty entry after the state.
  EXPECT_TRUE(window.iDetails.endsWith("_ERR: second\n"));
}

TEST(HandedOverState, TheFailedProcessStateComesFromItsRecord) {
  // The record holds one key and value per line, parted by a tab. Repeated "device" and "log"
  // lines are gathered in their order, and 2930 ms become 2.93 seconds.
  const auto record = CrashHandOver::parseRecord(
      "pid\t4242\nkind\tsignal\nnumber\t11\nreason\tSignal 11 on Linux\nobjects\t157\nruntime-ms\t2930\n"
      "device\tX1 2.1\ndevice\tTavi 4 1.0\nlog\tINFO: App.Open()\nlog\t_ERR: second\n");
  ASSERT_TRUE(record);
  const HandedOverState state = BugReporter::StateFromRecord(*record);
  EXPECT_EQ(state.pid, 4242);
  EXPECT_DOUBLE_EQ(state.runTimeSeconds, 2.93);
  // Each device ends with a carriage return, whereas each log line begins with one.
  EXPECT_EQ(state.objectCount, 157);
  // As App::kvListString and HalvCore::readRecentLog give them in the program itself.
  EXPECT_EQ(state.kvList, "X1 2.1\rTavi 4 1.0\r");
  EXPECT_EQ(state.recentLog, "\rINFO: App.Open()\r_ERR: second");
}

TEST_F(DetailsTest, VisibleWindowsAreDescribedAndTheReportWindowIsOnlyCounted) {
  QWidget visible;
  visible.setWindowTitle("Mixer 2");
  visible.show();
  QWidget hidden;
  hidden.setWindowTitle("Hidden");
  // Shown on purpose: its title must be missing because the report window is left out, not because
  // it is hidden.
  window.show();
  window.SetDetails(nullptr);
  const QStringList e = entries();
  const qsizetype at = e.indexOf(QRegularExpression("^[0-9]+ windows:$"));
  ASSERT_GT(at, 0);
  // The count includes hidden windows, so the three created here are the minimum; the application
  // may own more.
  EXPECT_GE(e[at].split(' ')[0].toInt(), 3);
  EXPECT_TRUE(e.contains("Title: Mixer 2"));
  EXPECT_FALSE(e.contains("Title: Hidden"));
  EXPECT_FALSE(e.contains("Title: Korvel Control Bug Reporter"));
  window.hide();
}

}  // namespace
