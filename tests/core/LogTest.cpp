/*
 * Follows a message from HalvCore::Log to its two destinations, the lines that LogCapture collects
 * and the recent lines held in memory. A message below logLevel reaches neither; the others get a
 * prefix that depends on their level. The level and the recent lines are global, so the fixture
 * resets them around each test. The last test stands apart: it removes the sink and catches the
 * real stderr in a temporary file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryFile>
#include <cstdio>

#include "core/HalvCore.h"
#include "platform/SystemLog.h"
#include "support/LogCapture.h"

namespace {
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override { HalvCore::clearRecentLog(); }
  void TearDown() override {
    // The level outlives the test; left at 3, it would drop lower lines in whichever test runs
    // next.
    HalvCore::logLevel = 0;
    HalvCore::clearRecentLog();
  }
  LogCapture capture;
};

struct ThresholdCase {
  qint64 threshold;
  qint64 level;
  const char* expectedLine;  // nullptr: dropped
};

TEST_F(LogTest, LinesPassAtOrAboveTheThresholdWithTheirPrefix) {
  // A line passes if its level is at least the threshold, so -1 is dropped even at threshold 0.
  // Levels above 4 pass without a prefix.
  const ThresholdCase cases[] = {
      {3, 0, nullptr},           {3, 1, nullptr},         {3, 2, nullptr},
      {3, 3, "_ERR: message"},   {3, 4, "CRIT: message"}, {1, 0, nullptr},
      {1, 1, "INFO: message"},   {1, 2, "WARN: message"}, {1, 3, "_ERR: message"},
      {1, 4, "CRIT: message"},   {1, 5, "message"},       {1, -1, nullptr},
      {0, 0, "DBUG: message"},   {0, -1, nullptr},        {0, 99, "message"},
  };
  for (const ThresholdCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " level " << c.level);
    capture.clear();
    HalvCore::clearRecentLog();
    HalvCore::logLevel = c.threshold;
    HalvCore::Log(c.level, QStringLiteral("message"));
    if (c.expectedLine) {
      EXPECT_EQ(capture.lines, QStringList{QString::fromLatin1(c.expectedLine)});
      EXPECT_EQ(HalvCore::readRecentLog(), QChar(13) + QString::fromLatin1(c.expectedLine));
    } else {
      EXPECT_TRUE(capture.lines.isEmpty());
      EXPECT_EQ(HalvCore::readRecentLog(), QString());
    }
  }
}

TEST_F(LogTest, EmptyMessageIsOnlyThePrefix) {
  HalvCore::Log(4, QString());
  EXPECT_EQ(capture.lines, QStringList{QStringLiteral("CRIT: ")});
}

TEST_F(LogTest, RecentLinesKeepTheLast51) {
  HalvCore::logLevel = 1;
  struct Case {
    int written;
    int firstKept;
  };
  for (const Case c : {Case{51, 1}, Case{52, 2}, Case{100, 50}}) {
    SCOPED_TRACE(c.written);
    HalvCore::clearRecentLog();
    for (int i = 1; i <= c.written; ++i) HalvCore::Log(1, QString::number(i));
    // A dropped line must not push anything out either.
    HalvCore::Log(0, QStringLiteral("dropped"));
    QStringList expected;
    for (int i = c.firstKept; i <= c.written; ++i)
      expected.append(QChar(13) + QStringLiteral("INFO: ") + QString::number(i));
    EXPECT_EQ(HalvCore::readRecentLog(), expected.join(QString()));
  }
}

// The return stands before each line, not between lines, so two one-letter lines give 4 characters
// and an empty log gives none.
TEST_F(LogTest, ReadRecentLogPrecedesEachLineWithACarriageReturn) {
  EXPECT_EQ(HalvCore::readRecentLog(), QString());
  HalvCore::writeRecentLog(QStringLiteral("a"));
  HalvCore::writeRecentLog(QStringLiteral("b"));
  const QString text = HalvCore::readRecentLog();
  ASSERT_EQ(text.size(), 4);
  EXPECT_EQ(text, QStringLiteral("\ra\rb"));
}

TEST_F(LogTest, LineBreaksInsideAMessageAreKept) {
  HalvCore::Log(3, QStringLiteral("one\ntwo"));
  EXPECT_EQ(HalvCore::readRecentLog(), QStringLiteral("\r_ERR: one\ntwo"));
}

// Without a sink a line goes to syslog and to stderr, there exactly as it
// stands with only its line end after it.
TEST(SystemLogStderr, TheLineGoesToStderrWithNothingAdded) {
  QTemporaryFile captured;
  ASSERT_TRUE(captured.open());
  // Sends earlier buffered text to the real stderr before it is redirected, or it could end up in
  // the captured file.
  std::fflush(stderr);
  // A second descriptor for the real stderr, needed to put it back after dup2 has replaced it.
  const int savedStderr = ::dup(STDERR_FILENO);
  ASSERT_GE(savedStderr, 0);
  ASSERT_GE(::dup2(captured.handle(), STDERR_FILENO), 0);
  SystemLog::setSink({});
  SystemLog::open(QStringLiteral("Korvel Control"));
  SystemLog::write(QStringLiteral("INFO: App.Open()"));
  SystemLog::write(QStringLiteral("_ERR: r\u00e9gie"));
  // Must come before stderr is restored; text still in the buffer would otherwise miss the file.
  std::fflush(stderr);
  ::dup2(savedStderr, STDERR_FILENO);
  ::close(savedStderr);
  // The redirected descriptor shares its position with the file, which now stands at the end of
  // what was written.
  captured.seek(0);
  // The accented letter arrives as its two UTF-8 bytes, C3 A9.
  EXPECT_EQ(captured.readAll(), QByteArray("INFO: App.Open()\n_ERR: r\xc3\xa9gie\n"));
}
}  // namespace
