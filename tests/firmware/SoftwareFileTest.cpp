// The software file reader: script lines, the check against the device,
// the S-record check before anything is sent, the S-record block, the
// co-processor image, and the version rule it uses.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "SoftwareFileSupport.h"
#include "core/HalvCore.h"
#include "firmware/ProgramFirmware.h"
#include "firmware/SoftwareFile.h"
#include "platform/Dialogs.h"
#include "support/LogCapture.h"
#include "update/UpdaterEngine.h"

using firmwaretest::Msf;
using firmwaretest::srec;
namespace PF = ProgramFirmware;

namespace {

// On success both fields are overwritten, so "erase" leaves an empty argument; on failure neither
// is touched, which the starting values "was" and "kept" make visible. The line is split at each
// blank: "pause  5" has three parts and is refused, while "reset " has two, the second empty. The
// word itself is not checked here, so "format" passes.
TEST(ProgramStep, SplitsAtSingleBlanks) {
  struct Case {
    QString line;
    bool ok;
    QString command, argument;
  };
  const Case cases[] = {
      {"erase", true, "erase", ""},          {"pause 2.5", true, "pause", "2.5"},
      {"reset ", true, "reset", ""},         {"pause  5", false, "was", "kept"},
      {"pause 5 6", false, "was", "kept"},   {"", false, "was", "kept"},
      {"format", true, "format", ""},
  };
  for (const Case& c : cases) {
    PF::ProgramStep step{"was", "kept"};
    EXPECT_EQ(step.stringToStep(c.line), c.ok) << c.line.toStdString();
    EXPECT_EQ(step.command, c.command) << c.line.toStdString();
    EXPECT_EQ(step.argument, c.argument) << c.line.toStdString();
  }
}

TEST(SRecordCheck, TellsWhatIsWrong) {
  const QString good = srec(1, 0x1000, QByteArray(16, '\x5A'));
  QString badChecksum = good;
  // Swaps the last digit for another hex digit, so length and characters stay valid and just the
  // checksum is wrong.
  badChecksum[badChecksum.size() - 1] = badChecksum.back() == u'0' ? u'1' : u'0';
  // CheckSRecord answers with an empty text for a good record. The length limit is tested from
  // both sides: 24 data bytes with count, address and checksum make 28 bytes, so 2 + 56 = 58
  // characters; one data byte less gives 56 and passes.
  const std::pair<QString, bool> cases[] = {
      {good, true},
      {srec(0, 0, "HDR"), true},
      {srec(3, 0x08000000, QByteArray(16, 1)), true},
      {srec(9, 0x1000, {}), true},
      {badChecksum, false},
      {"S1130000", false},                              // count says 0x13 bytes, 2 follow
      {"X1030000FC", false},                            // not an S-record
      {"S1030000FG", false},                            // not hex
      {"S10300FC", false},                              // too short for its address
      {srec(1, 0, QByteArray(24, 1)), false},           // 58 characters: over the message
      {srec(1, 0, QByteArray(23, 1)), true},            // 56 characters
      {"", false},
      {"S", false},
  };
  for (const auto& [record, ok] : cases)
    EXPECT_EQ(SoftwareFile::CheckSRecord(record).isEmpty(), ok) << record.toStdString();
}

TEST(SoftwareFileLines, AnyLineEndAndTheSizeCap) {
  QTemporaryDir dir;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    Msf msf;
    msf.lineEnd = QString::fromLatin1(end);
    const SoftwareFile::Read read = SoftwareFile::ReadLines(msf.write(dir));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.lines.value(0), "gokernel");
    EXPECT_EQ(read.lines.value(6), "vstart");
    // The written text ends with a line end, so it has as many lines as line ends. Breaking "\r\n"
    // twice or adding an empty last line would change the count.
    EXPECT_EQ(read.lines.size(), msf.text().count(msf.lineEnd));
  }
  QFile big(dir.filePath("big.msf"));
  big.open(QIODevice::WriteOnly);
  big.resize(SoftwareFile::kMaxFileBytes + 1);
  big.close();
  EXPECT_FALSE(SoftwareFile::ReadLines(big.fileName()).ok);
  EXPECT_FALSE(SoftwareFile::ReadLines(dir.filePath("none.msf")).ok);
}

// The reader works on variables of the ProgramFirmware namespace that outlive a test. The
// constructor therefore sets the target's hardware afresh, "B" without a co-processor, and the
// destructor clears what a parse left behind. A test that needs another target changes it in its
// body.
struct Reader : ::testing::Test {
  Reader() {
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    Dialogs::setInstance(std::move(d));
    HalvCore::logLevel = 0;
    PF::targetHWVersion = "B";
    PF::targetHasVantor = false;
  }
  ~Reader() override {
    PF::softwareFile.clear();
    PF::programScript.clear();
    PF::programLength = -1;
    PF::hexCode.clear();
    Dialogs::setInstance(nullptr);
  }
  // Writes the file as update.msf, the name the expected messages contain, then drops earlier
  // dialogs and log lines so that what is checked afterwards comes from this parse alone.
  bool parse(const Msf& msf) {
    PF::softwareFile = msf.write(dir);
    dialogs->records.clear();
    log.clear();
    return PF::ParseFile();
  }
  QStringList boxes() const {
    QStringList out;
    for (const auto& r : dialogs->records) out.append(r.text);
    return out;
  }
  QTemporaryDir dir;
  ScriptedDialogs* dialogs = nullptr;
  LogCapture log;
};

const QString kDamagedLine = "_ERR: File: update.msf contained errors in its script.";
const QString kDamagedBox = "The programming script of the software file update.msf appears to be damaged.";
const QString kIncompatibleLine = "_ERR: File: update.msf appears to be incompatible with this Korvel.";
const QString kIncompatibleBox = "The software file update.msf is incompatible with this Korvel.";

TEST_F(Reader, AGoodFileFillsTheScriptAndTheHardwareList) {
  ASSERT_TRUE(parse(Msf{}));
  // The script has six lines, but endscript closes it and is not counted as a step.
  EXPECT_EQ(PF::programLength, 5);
  EXPECT_EQ(PF::programScript[1].command, "pause");
  EXPECT_EQ(PF::programScript[1].argument, "5");
  EXPECT_EQ(PF::supportedHW, "B\rVantorSupport");
  EXPECT_TRUE(log.contains("INFO: File: update.msf was parsed without errors."));
  EXPECT_TRUE(boxes().isEmpty());
}

// Each case changes an otherwise good file. A refusal must give exactly one box and its log line,
// and leave an empty script with length -1, so that no half-read script remains to be run.
TEST_F(Reader, RefusedFilesGiveTheirMessagesAndNoScript) {
  struct Case {
    const char* name;
    std::function<void(Msf&)> change;
    bool vantor = false;
    bool damaged = true;
  };
  const Case cases[] = {
      {"only endscript", [](Msf& m) { m.script = {"endscript"}; }},
      {"two blanks in pause", [](Msf& m) { m.script[1] = "pause  5"; }},
      {"two arguments", [](Msf& m) { m.script[1] = "pause 5 6"; }},
      // The line after "endscript" is taken as the vstart line either way.
      {"no vstart", [](Msf& m) { m.vstart.reset(); m.hardware.prepend("A"); }},
      {"vstart with a blank before", [](Msf& m) { m.vstart = " vstart"; }},
      {"hardware not listed", [](Msf& m) { m.hardware = {"C", "VantorSupport"}; }, false, false},
      {"bad line and hardware not listed: incompatible wins",
       [](Msf& m) {
         m.script[1] = "pause 5 6";
         m.hardware = {"C"};
       },
       false, false},
      {"co-processor without VantorSupport", [](Msf& m) { m.hardware = {"B"}; }, true, false},
      {"cut short in the script", [](Msf& m) { m.script = {"gokernel", "erase"}; m.vstart.reset(); m.hardware.clear();
                                               m.hardwareEnd = false; m.records.clear(); m.recordsEnd = false; }},
      {"a bad S-record checksum", [](Msf& m) { m.records[2].replace(m.records[2].size() - 2, 2, "00"); }},
      {"an S-record too long for a message", [](Msf& m) { m.records[1] = srec(1, 0, QByteArray(24, 1)); }},
      {"a line in the block that is no S-record", [](Msf& m) { m.records[1] = "hello"; }},
      {"the S-record block cut short", [](Msf& m) { m.recordsEnd = false; }},
      {"a hexdump step without a block", [](Msf& m) { m.records.clear(); m.recordsEnd = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Msf msf;
    c.change(msf);
    PF::targetHasVantor = c.vantor;
    // Msf::text() writes "start hex" in any case, so for this one the text is edited afterwards
    // and the steps of parse() are repeated here.
    if (QString(c.name) == "a hexdump step without a block") {
      // No "start hex" line at all.
      QString text = msf.text();
      text.replace("start hex\n", "");
      QFile f(dir.filePath("update.msf"));
      f.open(QIODevice::WriteOnly | QIODevice::Truncate);
      f.write(text.toLatin1());
      f.close();
      PF::softwareFile = f.fileName();
      dialogs->records.clear();
      log.clear();
      EXPECT_FALSE(PF::ParseFile()) << c.name;
    } else {
      EXPECT_FALSE(parse(msf)) << c.name;
    }
    EXPECT_TRUE(PF::programScript.isEmpty()) << c.name;
    EXPECT_EQ(PF::programLength, -1) << c.name;
    EXPECT_EQ(boxes(), QStringList{c.damaged ? kDamagedBox : kIncompatibleBox}) << c.name;
    EXPECT_TRUE(log.contains(c.damaged ? kDamagedLine : kIncompatibleLine)) << c.name;
  }
}

TEST_F(Reader, HardwareIsASubstringTestAndKeywordsIgnoreCase) {
  // The version "2" is found inside the listed "12", so the file counts as compatible although no
  // line equals it.
  PF::targetHWVersion = "2";
  Msf msf;
  msf.hardware = {"12", "vantorsupport"};
  msf.script = {"GOKERNEL", "erase", "hexdump", "reset", "EndScript"};
  msf.vstart = "VSTART";
  PF::targetHasVantor = true;
  EXPECT_TRUE(parse(msf));
  EXPECT_EQ(PF::programLength, 4);
}

TEST_F(Reader, ABadRecordIsNamedWithItsLine) {
  Msf msf;
  msf.records[2] = "S1030000FF";
  EXPECT_FALSE(parse(msf));
  EXPECT_TRUE(log.contains("_ERR: File: update.msf: S-record at line 14: a bad checksum")) << log.lines.join('\n').toStdString();
}

// hexLength comes out one below the number of records: two records give 1, and a lone record gives
// 0 and is refused. Without the closing end line it is -1. HexLoad reads the file named in
// softwareFile itself, with no ParseFile before it.
TEST_F(Reader, HexLoadNeedsTwoRecordsAndAnEnd) {
  struct Case {
    QStringList records;
    bool end;
    bool ok;
    qint64 length;
  };
  const Case cases[] = {
      {{srec(9, 0, {})}, true, false, 0},
      {{srec(0, 0, "H"), srec(9, 0, {})}, true, true, 1},
      {{srec(0, 0, "H"), srec(9, 0, {})}, false, false, -1},
  };
  for (const Case& c : cases) {
    Msf msf;
    msf.records = c.records;
    msf.recordsEnd = c.end;
    PF::softwareFile = msf.write(dir);
    log.clear();
    EXPECT_EQ(PF::HexLoad("hex"), c.ok);
    EXPECT_EQ(PF::hexLength, c.length);
    EXPECT_EQ(log.contains("_ERR: Software file incorrectly formatted."), !c.ok);
  }
  PF::softwareFile.clear();
  EXPECT_FALSE(PF::HexLoad("hex"));
  EXPECT_TRUE(log.contains("_ERR: Software File not specified."));
}

// The image is written with "\r\n" line ends although the software file uses "\n". The version box
// does not mean success: when the image has no end line, the box is shown and the call still
// returns false.
TEST_F(Reader, TheCoProcessorImageIsCutOutWhenItIsNewer) {
  struct Case {
    const char* name;
    std::optional<QString> header;
    QStringList image;
    bool imageEnd;
    bool result;
    QStringList boxes;
    QByteArray written;
  };
  const QStringList image{srec(0, 0, "V"), srec(9, 0, {})};
  const QByteArray crlf = (image.join("\r\n") + "\r\n").toLatin1();
  const Case cases[] = {
      {"newer", R"({"version": "1.10"})", image, true, true, {"Updating to Vantor Version 1.10"}, crlf},
      {"same version", R"({"version": "1.02"})", image, true, false, {}, {}},
      {"newer, no image end", R"({"version": "2"})", image, false, false, {"Updating to Vantor Version 2"}, {}},
      {"not JSON", "{version", image, true, false, {}, {}},
      {"no version", R"({"v": 1})", image, true, false, {}, {}},
      {"nested past any file's depth", R"({"version": "9", "x": )" + QString(100000, '[') + QString(100000, ']') + "}",
       image, true, false, {}, {}},
      {"no co-processor part", std::nullopt, {}, true, false, {}, {}},
  };
  for (const Case& c : cases) {
    Msf msf;
    msf.vantorHeader = c.header;
    msf.vantorImage = c.image;
    msf.vantorImageEnd = c.imageEnd;
    PF::softwareFile = msf.write(dir);
    dialogs->records.clear();
    EXPECT_EQ(PF::CheckForVantorUpdate("1.02"), c.result) << c.name;
    EXPECT_EQ(boxes(), c.boxes) << c.name;
    QFile written(PF::vantorUpdateFile());
    // The file has to exist even when no image was cut out, and must then be empty. The first case
    // leaves an image there, which a later case must not find again.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
    EXPECT_EQ(written.readAll(), c.written) << c.name;
    EXPECT_EQ(QFileInfo(written).fileName(), "vantor-update.s19");
  }
}

TEST_F(Reader, TheCoProcessorImageNeverFollowsALinkLeftInItsPlace) {
  // Whatever stands at the image's name is replaced, never written through.
  const QString target = dir.filePath("victim");
  // QFile::link() does not replace an existing file, and the test above may have left one at this
  // name.
  QFile::remove(PF::vantorUpdateFile());
  ASSERT_TRUE(QFile::link(target, PF::vantorUpdateFile()));
  Msf msf;
  msf.vantorHeader = R"({"version": "9"})";
  msf.vantorImage = {srec(0, 0, "V"), srec(9, 0, {})};
  PF::softwareFile = msf.write(dir);
  EXPECT_TRUE(PF::CheckForVantorUpdate("1"));
  // The link points to a file that does not exist. Writing through it would have created that
  // file, so its absence shows that the link was replaced.
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_FALSE(QFileInfo(PF::vantorUpdateFile()).isSymLink());
}

TEST(VersionRule, RunsOfDigitsComparedAsNumbers) {
  struct Case {
    const char* current;
    const char* candidate;
    bool newer;
  };
  const Case cases[] = {
      {"1.02", "1.10", true},  {"1.10", "1.9", false},   {"1.2", "1.2", false},      {"1.2", "1.2.0", true},
      {"1.2.0", "1.2", false}, {"v2", "3", true},        {"", "0", true},            {"", "", false},
      {"1.0.4", "1.0.10", true},
      {"123456789012345678901234567890", "123456789012345678901234567891", true},
      {"99999999999999999999", "100000000000000000000", true},
      {"007", "7", false},     {"2.5b", "2.5a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UpdaterEngine::VersionIsNewer(c.current, c.candidate), c.newer) << c.current << " -> " << c.candidate;
}

}  // namespace
