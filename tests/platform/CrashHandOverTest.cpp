/*
 * Sends crash records through a socket pair and parses them back, then feeds the parser damaged
 * bytes and checks which command lines count as a report-only launch. A record is a run of lines,
 * each a tag, a tab and an escaped value. The tests that write go through written(), which returns
 * the raw bytes for parseRecord().
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/Backtrace.h"
#include "platform/CrashHandOver.h"

namespace {
using CrashHandOver::RecordWriter;

// Writes with a RecordWriter into a socket pair and gives back the bytes.
template <typename Write>
QByteArray written(Write write) {
  int pair[2];
  EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  {
    // The writer's scope ends before its socket is closed, and that close lets the reader see the
    // end of the record. Nothing reads while write runs, so the bytes have to fit the socket's
    // buffer.
    RecordWriter writer(pair[0]);
    write(writer);
  }
  ::close(pair[0]);
  const QByteArray bytes = CrashHandOver::readRecordBytes(pair[1]);
  ::close(pair[1]);
  return bytes;
}

TEST(CrashRecord, FieldsComeBackAsWrittenWhateverTheyHold) {
  // Tab and line end also divide tag, value and line, so they survive only if the writer escapes
  // them and the parser undoes it.
  const QString awkward = QStringLiteral("tab\there\r\nback\\slash Grüße \U0001F600");
  void* frames[4];
  const int count = Backtrace::capture(frames, 4, 0);
  const QByteArray bytes = written([&](RecordWriter& w) {
    w.number("pid", 4242);
    w.text("kind", "signal");
    w.number("number", 11);
    w.text("reason", "Signal 11 on Linux");
    w.frames("frame", frames, count);
    w.text("log", awkward);
    // A field may be built from pieces: the three appends come back as the single value "X1 2.1".
    w.beginField("device");
    w.append(QStringLiteral("X1"));
    w.append(" ");
    w.append(QStringLiteral("2.1"));
    w.endField();
    w.number("runtime-ms", -5);
  });
  QStringList problems;
  const std::optional<CrashHandOver::Record> record = CrashHandOver::parseRecord(bytes, &problems);
  ASSERT_TRUE(record);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(", ").toStdString();
  EXPECT_EQ(record->pid, 4242);
  EXPECT_EQ(record->kind, "signal");
  EXPECT_EQ(record->number, 11);
  EXPECT_EQ(record->reason, "Signal 11 on Linux");
  EXPECT_EQ(record->frames.size(), count);
  EXPECT_EQ(record->values("log"), QStringList({awkward}));
  EXPECT_EQ(record->values("device"), QStringList({"X1 2.1"}));
  EXPECT_EQ(record->values("runtime-ms"), QStringList({"-5"}));
}

TEST(CrashRecord, ALongFieldIsCutAtItsBound) {
  // The bound counts the text before escaping: of kMaxFieldBytes + 100 line ends, kMaxFieldBytes
  // come back.
  const QString big(CrashHandOver::kMaxFieldBytes + 100, QLatin1Char('\n'));
  const QByteArray bytes = written([&](RecordWriter& w) {
    w.text("reason", "r");
    w.text("log", big);
  });
  const auto record = CrashHandOver::parseRecord(bytes);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->values("log").value(0).size(), CrashHandOver::kMaxFieldBytes);
}

TEST(CrashRecord, BadLinesAreDroppedAndNamed) {
  struct Case {
    QByteArray bytes;
    bool hasRecord;
    int problems;
  };
  // A record needs a reason; its absence is itself one problem. The third case has four: no tab, a
  // pid that is no number, a negative number and an empty tag. Odd escapes and invalid UTF-8 are
  // no problem. In the last case the length 11 keeps the zero byte and stops after the x, so a
  // final line without a line end still counts.
  const Case cases[] = {
      {"", false, 1},
      {"pid\t12\n", false, 1},
      {"reason\tr\nno tab here\npid\tx\nnumber\t-1\n\tempty tag\n", true, 4},
      {"reason\tr\nlog\t" + QByteArray(2 * CrashHandOver::kMaxFieldBytes + 1, 'a') + "\n", true, 1},
      {"reason\tends with a backslash\\\nlog\t\\q\n", true, 0},
      {QByteArray("reason\t\xff\xfe\0x\n", 11), true, 0},
  };
  for (const Case& c : cases) {
    QStringList problems;
    const auto record = CrashHandOver::parseRecord(c.bytes, &problems);
    EXPECT_EQ(bool(record), c.hasRecord) << c.bytes.left(40).toStdString();
    EXPECT_EQ(problems.size(), c.problems) << problems.join(", ").toStdString();
  }
}

TEST(CrashRecord, OnlyASocketNamedAfterTheModeIsAReportOnlyLaunch) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const QByteArray fd = QByteArray::number(pair[0]);
  char program[] = "korvel-control";
  char mode[] = "--crash-report";
  char stdinFd[] = "0";
  char notANumber[] = "x";
  char* good[] = {program, mode, const_cast<char*>(fd.constData()), nullptr};
  char* terminal[] = {program, mode, stdinFd, nullptr};
  char* bad[] = {program, mode, notANumber, nullptr};
  char* other[] = {program, const_cast<char*>("--other"), const_cast<char*>(fd.constData()), nullptr};
  int got = -1;
  EXPECT_TRUE(CrashHandOver::isReportOnlyLaunch(3, good, &got));
  EXPECT_EQ(got, pair[0]);
  // Descriptor 0 is a valid number but not a socket here, so the mode name alone is not enough.
  EXPECT_FALSE(CrashHandOver::isReportOnlyLaunch(3, terminal, nullptr));
  EXPECT_FALSE(CrashHandOver::isReportOnlyLaunch(3, bad, nullptr));
  EXPECT_FALSE(CrashHandOver::isReportOnlyLaunch(3, other, nullptr));
  // The arguments are the good ones, but a count of 1 says they are not there.
  EXPECT_FALSE(CrashHandOver::isReportOnlyLaunch(1, good, nullptr));
  ::close(pair[0]);
  ::close(pair[1]);
}

}  // namespace
