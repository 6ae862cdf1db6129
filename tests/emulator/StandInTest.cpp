#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "EmulatorTestSupport.h"

namespace {

const QString kStandInDir = QStringLiteral(KORVEL_STANDIN_DIR);

// Every function that the installed hidapi.h declares.
QSet<QString> declaredFunctions() {
  QFile header(QStringLiteral(KORVEL_HIDAPI_HEADER));
  EXPECT_TRUE(header.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(header.readAll());
  // Comments go first, so that a function merely mentioned in one is not counted. The match is
  // lazy and crosses lines: it ends at the first closing mark instead of swallowing the
  // declarations up to the last one.
  text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
  text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
  QSet<QString> names;
  // A name counts when an opening parenthesis follows, which leaves out types such as hid_device.
  QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\b(hid_\\w+)\\s*\\(")).globalMatch(text);
  while (it.hasNext()) names.insert(it.next().captured(1));
  return names;
}

TEST(StandInLibrary, ExportsEveryFunctionOfTheInstalledHeader) {
  const QSet<QString> names = declaredFunctions();
  // Guards the loop below: if the header could not be read, the set would be empty and the loop
  // would pass without checking anything.
  EXPECT_GE(names.size(), 20);
  const QString library = kStandInDir + QStringLiteral("/libhidapi-hidraw.so.0");
  void* handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  for (const QString& name : names) EXPECT_NE(dlsym(handle, name.toLatin1().constData()), nullptr) << name.toStdString();
  // Asked for by name because headers before hidapi 0.14 do not declare it, so the loop above
  // would miss it.
  EXPECT_NE(dlsym(handle, "hid_get_report_descriptor"), nullptr);
  // Nothing of the emulator's own leaks out.
  EXPECT_EQ(dlsym(handle, "_ZN8emulator8checksumEPKhm"), nullptr);
  dlclose(handle);
}

struct ProbeRun {
  int exitCode = -1;
  QStringList lines;
  std::vector<nlohmann::json> record;
};

class StandInProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second device is plugged in after 300 ms, so the probe's first listing should miss it
    // and its later wait should find it.
    nlohmann::json config = nlohmann::json::parse(R"({"devices": [
      {"label": "Unit A", "productString": "Korvel 3.0", "productId": 2064},
      {"label": "Late", "productString": "Korvel", "productId": 2048, "plug": [{"atMs": 300}]}]})");
    config["devices"][0]["description"] = emulator::testing::twoMenuDescription();
    config["devices"][1]["description"] = emulator::testing::twoMenuDescription();
    // Closed by its destructor when SetUp returns, so the whole text is on disk before a probe
    // starts.
    QFile file(dir.filePath("devices.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(config.dump()));
  }

  ProbeRun run(const QStringList& arguments, bool withStandIn) {
    return runProgram(QStringLiteral(KORVEL_STANDIN_PROBE), arguments, withStandIn);
  }

  ProbeRun runProgram(const QString& program, const QStringList& arguments, bool withStandIn) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (withStandIn) env.insert("LD_LIBRARY_PATH", kStandInDir);
    env.insert("LD_BIND_NOW", "1");  // a missing function fails the start, not a later call
    env.insert("KORVEL_EMULATOR_CONFIG", dir.filePath("devices.json"));
    env.insert("KORVEL_EMULATOR_RECORD", dir.filePath("record.jsonl"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(program, arguments);
    EXPECT_TRUE(probe.waitForFinished(20000));
    ProbeRun result;
    result.exitCode = probe.exitCode();
    result.lines = QString::fromLatin1(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QFile record(dir.filePath("record.jsonl"));
    // No record file is a valid outcome and leaves the list empty.
    if (record.open(QIODevice::ReadOnly))
      for (const QByteArray& line : record.readAll().split('\n'))
        if (!line.isEmpty()) result.record.push_back(nlohmann::json::parse(line.toStdString()));
    return result;
  }

  QTemporaryDir dir;
};

TEST_F(StandInProbe, ProgramLinkedAgainstHidapiTalksToEmulatedDevices) {
  // The variable hides the method of the same name, hence this->.
  const ProbeRun run = this->run({"Korvel 3.0", "Korvel"}, true);
  ASSERT_EQ(run.exitCode, 0) << run.lines.join('\n').toStdString();
  const QStringList& out = run.lines;
  EXPECT_TRUE(out.contains("version 0.13.1 0.13.1")) << out.join('\n').toStdString();
  EXPECT_EQ(out.filter(QRegularExpression("^device ")).size(), 1);  // the late one is not there yet
  EXPECT_TRUE(out.contains("device /dev/korvel-emulator/0|2064|Korvel 3.0|S123"));
  EXPECT_TRUE(out.contains("open Success"));
  EXPECT_TRUE(out.contains("write 64"));
  // The first byte, 0F, says 15 bytes, counting itself and the checksum. The 14 bytes before the
  // last add up to 467, which is 211 modulo 256, and 256 - 211 = 45 is 2D.
  EXPECT_TRUE(out.contains("read 0F 08 32 2E 31 00 42 00 53 31 32 33 00 00 2D"));
  EXPECT_TRUE(out.contains("readlength 64"));
  EXPECT_TRUE(out.contains("empty 0"));
  EXPECT_TRUE(out.contains("product Korvel 3.0"));
  EXPECT_TRUE(out.contains("serial S123"));
  EXPECT_TRUE(out.contains("manufacturer Korvel"));
  EXPECT_TRUE(out.contains("info /dev/korvel-emulator/0|2064"));
  EXPECT_TRUE(out.contains("feature -1 -1 -1 -1"));
  EXPECT_TRUE(out.contains("reopen Success"));
  EXPECT_TRUE(out.contains("appeared Korvel"));
  EXPECT_TRUE(out.contains("exit 0"));

  // The record: both plug events, then the request and its answer, with the time.
  std::vector<std::string> kinds;
  for (const nlohmann::json& e : run.record) kinds.push_back(e["kind"]);
  // An exact list: enumerating, closing, reopening and the refused feature reports must leave no
  // entry.
  EXPECT_EQ(kinds, (std::vector<std::string>{"plugIn", "toDevice", "toHost", "plugIn"}));
  ASSERT_EQ(run.record.size(), 4u);
  EXPECT_EQ(run.record[1]["frame"], "03 07 F6");
  // The length of the whole report the probe wrote, while the frame inside it is 3 bytes.
  EXPECT_EQ(run.record[1]["report"], 64);
  EXPECT_EQ(run.record[1]["device"], "Unit A");
  EXPECT_EQ(run.record[2]["frame"], "0F 08 32 2E 31 00 42 00 53 31 32 33 00 00 2D");
  EXPECT_EQ(run.record[3]["device"], "Late");
  // The event may be noticed later than its configured time, but not earlier.
  EXPECT_GE(run.record[3]["tick"].get<int>(), 300);
}

TEST_F(StandInProbe, WithoutTheStandInTheRealLibraryShowsNoEmulatedDevice) {
  const ProbeRun run = this->run({"Korvel 3.0"}, false);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.lines.contains("missing Korvel 3.0"));
  EXPECT_TRUE(run.record.empty());
}

}  // namespace

namespace {

// The program's own seam over the stand-in: the input report length comes
// from the descriptor the library hands out, and a device that goes away
// fails its reads with hidapi's text.
TEST_F(StandInProbe, ProgramSeamReadsTheDescriptorAndSeesTheDeviceGo) {
  // Replaces the configuration from SetUp with one device that has 32-byte reports and is
  // unplugged after 600 ms, which leaves the probe time for one exchange first.
  nlohmann::json config = nlohmann::json::parse(R"({"devices": [
    {"productString": "Korvel 3.0", "inputReportLength": 32,
     "plug": [{"atMs": 0}, {"atMs": 600, "event": "unplug"}]}]})");
  config["devices"][0]["description"] = emulator::testing::twoMenuDescription();
  QFile file(dir.filePath("devices.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray::fromStdString(config.dump()));
  // Closed by hand because the file is still in scope when the probe starts, and buffered text
  // would be missing.
  file.close();

  const ProbeRun run = runProgram(QStringLiteral(KORVEL_STANDIN_SEAM_PROBE), {"Korvel 3.0"}, true);
  ASSERT_EQ(run.exitCode, 0);
  const QStringList& out = run.lines;
  EXPECT_TRUE(out.contains("open Success")) << out.join('\n').toStdString();
  EXPECT_TRUE(out.contains("length 32"));
  EXPECT_TRUE(out.contains("write 32 Success"));
  // The read returns the full 32 bytes; the probe prints only the 15 that the first byte
  // announces.
  EXPECT_TRUE(out.contains("read 32 0F 08 32 2E 31 00 42 00 53 31 32 33 00 00 2D Success"));
  EXPECT_TRUE(out.contains("gone -1 hid_read_timeout: unexpected poll error (device disconnected)"));
  ASSERT_GE(run.record.size(), 2u);
  EXPECT_EQ(run.record[1]["report"], 32);
  // The reads that fail after the unplugging must add nothing behind it.
  EXPECT_EQ(run.record.back()["kind"], "unplug");
}

}  // namespace
