// The real runner against the stand-in tool: a child process with exact
// arguments, its output, its exit code, a missing or unusable tool, and a
// run ended at its (shortened) time-out.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "KbootTestSupport.h"
#include "platform/Paths.h"

namespace {

// Real runs, but the sequences' pauses are only counted.
class UnpausedProcessRunner : public ProcessBLHostRunner {
 public:
  void pause(int) override {}
};

// Each test gets its own temporary folder with a copy of the tool in it. Tests steer that child
// process through environment variables, and it writes its arguments to the record file there. The
// destructor must undo every process-wide setting, because the next test runs in the same process.
struct StandInTool : ::testing::Test {
  StandInTool() {
    QFile::copy(QStringLiteral(KORVEL_BLHOST_STANDIN), resources.filePath("blhost"));
    // This replaces the whole permission set, so read and write are named along with execute.
    QFile::setPermissions(resources.filePath("blhost"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Paths::setResourceFolderOverride(resources.path());
    qputenv("KORVEL_BLHOST_RECORD", record().toLocal8Bit());
    BLHostRunner::setInstance(std::make_unique<UnpausedProcessRunner>());
  }
  ~StandInTool() override {
    Paths::setResourceFolderOverride(QString());
    // Unsetting a variable that a test did not set does no harm, so one list serves all the tests.
    for (const char* name : {"KORVEL_BLHOST_RECORD", "KORVEL_BLHOST_FAIL", "KORVEL_BLHOST_PRINT", "KORVEL_BLHOST_HANG"})
      qunsetenv(name);
    BLHostRunner::setTimeoutMs(0);
    BLHostRunner::setInstance(nullptr);
  }
  QString record() const { return resources.filePath("record.jsonl"); }
  // Gives one argument list per run, in the order of the runs. A record file that cannot be opened
  // gives an empty list.
  QList<QStringList> recorded() const {
    QList<QStringList> runs;
    QFile file(record());
    if (!file.open(QIODevice::ReadOnly)) return runs;
    for (const QByteArray& line : file.readAll().split('\n')) {
      // Splitting after the final newline leaves an empty piece, which would otherwise count as a
      // run without arguments.
      if (line.isEmpty()) continue;
      QStringList args;
      for (const auto& v : QJsonDocument::fromJson(line).array()) args.append(v.toString());
      runs.append(args);
    }
    return runs;
  }
  QTemporaryDir resources;
};

TEST_F(StandInTool, TheAutomaticSequenceReachesTheToolWithExactArguments) {
  // The space and the quotes show that the path arrives as one argument, neither split nor
  // unquoted on the way.
  const QString image = resources.filePath("a \"quoted\" image.s19");
  EXPECT_TRUE(kbootModule::programModule(image, "abc", "B"));
  const QStringList usb{"-u", "0x15a2,0x0073"};
  // The strings go out as hex bytes with a closing zero: "abc" becomes 61 62 63 00, and "B"
  // becomes 42 00, 16 bytes further on. Comparing whole lists also catches an extra, lost or
  // reordered run.
  EXPECT_EQ(recorded(), (QList<QStringList>{usb + QStringList{"flash-erase-all-unsecure"},
                                            usb + QStringList{"flash-image", image},
                                            usb + QStringList{"write-memory", "0x0001FF00", "{{61626300}}"},
                                            usb + QStringList{"write-memory", "0x0001FF10", "{{4200}}"},
                                            usb + QStringList{"reset"}}));
}

TEST_F(StandInTool, ExitCodesAndOutputComeBackAsTheCallersTestThem) {
  struct Case {
    const char* fail;
    const char* print;
    QString result;
  };
  // A nonzero exit code replaces the output with "Error code: 3", while error text that the tool
  // prints itself comes back as printed, newline included.
  const Case cases[] = {
      {"", "", "Running reset\nResponse status = 0 (0x0) Success.\n"},
      {"reset=3", "", "Error code: 3"},
      {"", "reset=ERROR CODE: 10000", "ERROR CODE: 10000\n"},
  };
  for (const Case& c : cases) {
    // Both variables are set for each case, if only to an empty string, so that nothing carries
    // over from the case before.
    qputenv("KORVEL_BLHOST_FAIL", c.fail);
    qputenv("KORVEL_BLHOST_PRINT", c.print);
    EXPECT_EQ(kbootModule::performBLHostCommand(kbootModule::ResetCommand()), c.result) << c.fail << c.print;
  }
}

TEST_F(StandInTool, AMissingOrUnusableToolFailsAtOnce) {
  const QString tool = resources.filePath("blhost");
  // The file still exists but has lost its execute permission, which must be told apart from the
  // missing file tested below.
  QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner);
  BLHostRunner::Result run = BLHostRunner::instance().run(tool, {"-u"}, 60000);
  EXPECT_EQ(run.exitCode, BLHostRunner::kExitNotExecutable);
  EXPECT_FALSE(run.failure.isEmpty());
  QFile::remove(tool);
  run = BLHostRunner::instance().run(tool, {"-u"}, 60000);
  EXPECT_EQ(run.exitCode, BLHostRunner::kExitNotFound);
  EXPECT_EQ(kbootModule::performBLHostCommand(kbootModule::CheckCommand()), "Error code: 127");
}

TEST_F(StandInTool, ARunPastItsTimeOutIsEndedAndFails) {
  // The variable names the command on which the tool hangs, so this must match the one that
  // ImageCommand sends.
  qputenv("KORVEL_BLHOST_HANG", "flash-image");
  BLHostRunner::setTimeoutMs(300);
  QElapsedTimer clock;
  clock.start();
  const QString result = kbootModule::performBLHostCommand(kbootModule::ImageCommand("/i.s19"));
  // The bound is far above the 300 ms limit, to allow for a slow machine while still showing that
  // the run was cut short.
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(kbootModule::ResultFailed(result)) << result.toStdString();
  EXPECT_EQ(result, "Error code: -1");
}

// The first check needs the variable to be unset and no limit to be set when the test begins.
TEST(BLHostTimeout, ComesFromTheSettingThenTheEnvironmentThenTheDefault) {
  EXPECT_EQ(BLHostRunner::timeoutMs(), BLHostRunner::kDefaultTimeoutMs);
  qputenv("KORVEL_BLHOST_TIMEOUT_MS", "1500");
  EXPECT_EQ(BLHostRunner::timeoutMs(), 1500);
  // The environment still says 1500 here, so 200 shows that the setting wins. Setting 0 afterwards
  // withdraws it.
  BLHostRunner::setTimeoutMs(200);
  EXPECT_EQ(BLHostRunner::timeoutMs(), 200);
  BLHostRunner::setTimeoutMs(0);
  qunsetenv("KORVEL_BLHOST_TIMEOUT_MS");
  EXPECT_EQ(BLHostRunner::timeoutMs(), BLHostRunner::kDefaultTimeoutMs);
}

}  // namespace
