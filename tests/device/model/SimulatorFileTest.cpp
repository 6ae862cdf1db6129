// Simulator files: the older line format and its conversion, the JSON form,
// saving, and files that end before their counts say.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFileInfo>

#include "ModelFixture.h"

using namespace model_testing;

namespace {

// The loader writes a converted file beside the one it reads, so the tests work on copies in a
// temporary folder rather than on the golden files. GoogleTest builds a new fixture for each test,
// so one test's files cannot reach another.
class SimulatorFile : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on without a usable
  // folder.
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }
  QString pathOf(const QString& name) const { return QDir(folder.path()).filePath(name); }
  // The default argument is evaluated at each call, so a call without bytes reads the golden file
  // again. The name is fixed, so a second call in the same test overwrites the first copy. The
  // write is checked with EXPECT because ASSERT needs a function that returns void.
  QString copyOfDemo(const QByteArray& bytes = readBytes(golden(QStringLiteral("Demo.sim")))) {
    const QString path = pathOf(QStringLiteral("Demo.sim"));
    EXPECT_TRUE(writeBytes(path, bytes));
    return path;
  }

  QTemporaryDir folder;
};

// Loads the golden file through the line reader and compares the device field by field, then
// compares the file written beside it. The loader itself fills in "Simulated" for the hardware
// version and serial number; the JSON path in the next test gives "N/A" as the serial number
// instead.
TEST_F(SimulatorFile, OlderFormatGivesTheDeviceAndItsConversion) {
  const QString path = copyOfDemo();
  auto kv = std::make_shared<Korvel>();
  LogCapture log;
  ASSERT_TRUE(kv->SimulatorLoad(path, false));

  EXPECT_EQ(kv->modelNumber, QStringLiteral("S7"));
  EXPECT_EQ(kv->modelName, QStringLiteral("Switcher"));
  EXPECT_EQ(kv->name, QStringLiteral("Demo Unit"));
  EXPECT_EQ(kv->swVersion, QStringLiteral("1.4"));
  EXPECT_EQ(kv->hwVersion, QStringLiteral("Simulated"));
  EXPECT_EQ(kv->serialNumber, QStringLiteral("Simulated"));
  EXPECT_FALSE(kv->simulated);  // the caller marks the device
  EXPECT_EQ(kv->menuCount, 2);
  ASSERT_EQ(kv->KVMenus.size(), 2u);
  EXPECT_EQ(kv->KVMenus[0]->menuName, QStringLiteral("Video"));
  EXPECT_EQ(kv->KVMenus[0]->controlNumbers, (std::vector<qint64>{3, 5}));
  EXPECT_EQ(kv->KVMenus[1]->menuName, QStringLiteral("Setup"));
  EXPECT_EQ(kv->KVMenus[1]->menuNumber, 1);
  // The record numbered 300 is read past and dropped.
  EXPECT_EQ(kv->KVMenus[1]->controlNumbers, (std::vector<qint64>{17, 40}));
  // The whole list is compared, not searched, so a second message of whatever kind would fail the
  // test too.
  EXPECT_EQ(log.lines, QStringList{QStringLiteral("_ERR: Sim file: ") + QFileInfo(path).absoluteFilePath() +
                                   QStringLiteral(" skipped control number 300")});

  // KVControls is indexed by control number, the same numbers that the menus list, and a slot
  // without a control is null. Hence the ASSERT before each use.
  const auto& gain = kv->KVControls[3];
  ASSERT_TRUE(gain);
  EXPECT_TRUE(gain->controlEnabled);
  EXPECT_EQ(gain->controlName, QStringLiteral("Gain"));
  EXPECT_EQ(gain->controlUnitName, QStringLiteral("dB"));
  EXPECT_EQ(gain->controlValueMin, -10);
  EXPECT_EQ(gain->controlValueMax, 10);
  EXPECT_EQ(gain->controlPUI, 4);
  EXPECT_EQ(gain->controlValueCurrent, 2);
  EXPECT_TRUE(gain->controlModifiable);
  EXPECT_EQ(gain->controlType, 0);
  EXPECT_FALSE(gain->dirty);

  const auto& mode = kv->KVControls[5];
  ASSERT_TRUE(mode);
  EXPECT_FALSE(mode->controlEnabled);
  EXPECT_EQ(mode->controlValueList, (QStringList{QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("Auto")}));
  EXPECT_EQ(mode->controlValueListCount, 3);
  EXPECT_EQ(mode->controlValueCurrent, 2);

  const auto& label = kv->KVControls[17];
  ASSERT_TRUE(label);
  EXPECT_FALSE(label->controlEnabled);  // " 1"
  EXPECT_EQ(label->controlType, 1);
  EXPECT_EQ(label->controlString, QStringLiteral("Caf\u00e9"));

  const auto& temp = kv->KVControls[40];
  ASSERT_TRUE(temp);
  EXPECT_TRUE(temp->controlEnabled);  // "true" is not the disabled flag
  EXPECT_EQ(temp->controlUnitName, QStringLiteral("\u00b0C"));
  EXPECT_EQ(temp->controlValueMin, -25536);
  EXPECT_EQ(temp->controlValueDefault, 0);
  EXPECT_EQ(temp->controlValueCurrent, 21);
  EXPECT_FALSE(temp->controlModifiable);
  // 300 cut to eight bits would be 300 - 256 = 44. An empty slot 44 shows that the dropped record
  // was not stored under its wrapped number.
  EXPECT_FALSE(kv->KVControls[44]);

  // The new name puts ".json" before the last suffix. The bytes must match exactly, so a change in
  // key order or spacing of the JSON writer needs a new golden file. The source must stay as it
  // was.
  const QString converted = pathOf(QStringLiteral("Demo.json.sim"));
  EXPECT_EQ(readBytes(converted), readBytes(golden(QStringLiteral("Demo.json.sim"))));
  EXPECT_EQ(readBytes(path), readBytes(golden(QStringLiteral("Demo.sim"))));
}

// Takes the file that the previous test expects as output and loads it directly, so the two forms
// are held to the same device. Here the loader sets the simulated mark itself.
TEST_F(SimulatorFile, TheConvertedFileTakesTheJsonPath) {
  const QString converted = pathOf(QStringLiteral("Demo.json.sim"));
  ASSERT_TRUE(writeBytes(converted, readBytes(golden(QStringLiteral("Demo.json.sim")))));
  auto kv = std::make_shared<Korvel>();
  ASSERT_TRUE(kv->SimulatorLoad(converted, false));
  EXPECT_TRUE(kv->simulated);
  EXPECT_EQ(kv->name, QStringLiteral("Demo Unit"));
  EXPECT_EQ(kv->serialNumber, QStringLiteral("N/A"));
  EXPECT_EQ(kv->KVControls[17]->controlString, QStringLiteral("Caf\u00e9"));
  EXPECT_EQ(kv->KVControls[3]->controlValueCurrent, 2);
  EXPECT_FALSE(kv->KVControls[3]->dirty);
  // Nothing new beside it.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Demo.json.sim")});
}

// Each cut ends after a whole line, so what is missing is lines and not part of one. A failed load
// has to leave the new device as it was: no menus, no controls and the placeholder name, with no
// converted file.
TEST_F(SimulatorFile, AFileThatEndsEarlyGivesNoDevice) {
  const QByteArray whole = readBytes(golden(QStringLiteral("Demo.sim")));
  const QList<QByteArray> lines = whole.split('\n');
  // 0 is an empty file. The menu count is the eighth line, so 7 stops just before it, 8 just after
  // it and 9 after the first menu's name; the larger numbers stop further into the records.
  for (const int kept : {0, 1, 7, 8, 9, 23, 60, 82}) {
    QByteArray cut;
    // split() takes the line ends away, so they are put back here.
    for (int i = 0; i < kept; ++i) cut += lines[i] + '\n';
    const QString path = copyOfDemo(cut);
    // Clears what an earlier round may have left. Without this, one wrong conversion would make
    // the later rounds fail as well.
    QFile::remove(pathOf(QStringLiteral("Demo.json.sim")));
    auto kv = std::make_shared<Korvel>();
    LogCapture log;
    EXPECT_FALSE(kv->SimulatorLoad(path, false)) << kept;
    EXPECT_TRUE(log.contains(QStringLiteral("_ERR: Sim file: ") + QFileInfo(path).absoluteFilePath() +
                             QStringLiteral(" failed to load.")))
        << kept;
    EXPECT_TRUE(kv->KVMenus.empty()) << kept;
    for (const auto& control : kv->KVControls) EXPECT_FALSE(control) << kept;
    EXPECT_EQ(kv->name, QStringLiteral("Loading\u2026")) << kept;
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Demo.json.sim")))) << kept;
  }
}

// The last line is the text of control 40, which is empty. With its line end gone nothing remains
// of that line, yet the file counts as complete, unlike the cuts above.
TEST_F(SimulatorFile, TheLastEmptyTextMayLackItsLineEnd) {
  QByteArray bytes = readBytes(golden(QStringLiteral("Demo.sim")));
  bytes.chop(1);
  auto kv = std::make_shared<Korvel>();
  EXPECT_TRUE(kv->SimulatorLoad(copyOfDemo(bytes), false));
  EXPECT_EQ(kv->KVControls[40]->controlString, QString());
}

// One device object goes through three refused loads. The log is compared in full after the first,
// so that check has to stay ahead of the others.
TEST_F(SimulatorFile, MissingOrUnreadableFilesGiveNoDevice) {
  auto kv = std::make_shared<Korvel>();
  LogCapture log;
  const QString missing = pathOf(QStringLiteral("none.sim"));
  EXPECT_FALSE(kv->SimulatorLoad(missing, false));
  EXPECT_EQ(log.lines, QStringList{QStringLiteral("_ERR: Sim file: ") + missing + QStringLiteral(" failed to load.")});
  // A blank before the brace makes it an older file, and a short one.
  ASSERT_TRUE(writeBytes(pathOf(QStringLiteral("blank.sim")), " {\"format\":1}"));
  EXPECT_FALSE(kv->SimulatorLoad(pathOf(QStringLiteral("blank.sim")), false));
  // A JSON file the reader refuses.
  ASSERT_TRUE(writeBytes(pathOf(QStringLiteral("v2.sim")), "{\"format\":2}"));
  EXPECT_FALSE(kv->SimulatorLoad(pathOf(QStringLiteral("v2.sim")), false));
}

// 257 is 256 + 1, so its low eight bits give 1. The data holds a single menu, so a loader that
// took the count as 257 would run out of lines and refuse the file.
TEST_F(SimulatorFile, CountsKeepTheirLowBits) {
  // 257 menus read as 1; an entry count of 0 reads no records.
  const QByteArray bytes = "first\nM\nN\nD\n1\n-\n-\n257\nOnly\n0\n";
  auto kv = std::make_shared<Korvel>();
  ASSERT_TRUE(kv->SimulatorLoad(copyOfDemo(bytes), false));
  EXPECT_EQ(kv->menuCount, 1);
  ASSERT_EQ(kv->KVMenus.size(), 1u);
  EXPECT_TRUE(kv->KVMenus[0]->controlNumbers.empty());
}

// With the second argument true, the names, versions and current values in the file are passed
// over while menus, controls and ranges are taken. Control 3 shows the difference: the file gives
// it 2, but here it stays at 0 and dirty.
TEST_F(SimulatorFile, KeepingIdentityReadsOnlyTheDescription) {
  auto kv = std::make_shared<Korvel>();
  kv->name = QStringLiteral("Mine");
  ASSERT_TRUE(kv->SimulatorLoad(copyOfDemo(), true));
  EXPECT_EQ(kv->name, QStringLiteral("Mine"));
  EXPECT_EQ(kv->modelNumber, QString());
  EXPECT_EQ(kv->hwVersion, QString());
  ASSERT_TRUE(kv->KVControls[3]);
  EXPECT_EQ(kv->KVControls[3]->controlValueCurrent, 0);
  EXPECT_TRUE(kv->KVControls[3]->dirty);
  EXPECT_EQ(kv->KVControls[17]->controlString, QString());
  EXPECT_EQ(kv->KVControls[40]->controlValueMin, -25536);
}

// The conversion is a by-product: when it fails, the load still succeeds and the log tells of it.
TEST_F(SimulatorFile, AConversionThatCannotBeWrittenIsLoggedAndTheDeviceLoads) {
  const QString path = copyOfDemo();
  // What stands in the way of the converted file: a folder of that name
  // (root ignores a read-only folder, so the test does not rely on one).
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Demo.json.sim")));
  // A second obstacle for ordinary users, who then cannot create files in the folder at all.
  if (geteuid() != 0)
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  auto kv = std::make_shared<Korvel>();
  LogCapture log;
  // The result is kept and checked later, so that the permissions are restored before a check can
  // end the test. The temporary folder could not be emptied on destruction while it is read-only.
  const bool loaded = kv->SimulatorLoad(path, false);
  QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(kv->KVMenus.size(), 2u);
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: Sim file: ") + QFileInfo(path).absoluteFilePath() +
                           QStringLiteral(" not converted.")));
  EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Demo.json.sim"))).isDir());
}

// The first save finds no scripted answer and must write nothing; the second gets a path and
// writes there. Loading that file again closes the round trip.
TEST_F(SimulatorFile, SaveAsksForAFileAndWritesTheJsonForm) {
  ScriptedDialogsScope dialogs;
  auto kv = makeMixer();
  kv->name = QStringLiteral("Desk/1");
  kv->SimulatorSave();
  ASSERT_EQ(dialogs->records.size(), 1u);
  EXPECT_EQ(dialogs->records[0].title, QStringLiteral("Save Simulator File"));
  EXPECT_EQ(dialogs->records[0].prompt, QStringLiteral("Save Simulator file for Desk/1"));
  // The slash would split the suggested file name into folders, so it becomes "_". The prompt
  // above and the saved name below keep it.
  EXPECT_EQ(dialogs->records[0].text, QStringLiteral("Desk_1.sim.json"));
  EXPECT_TRUE(dialogs->records[0].buttons.isEmpty());
  EXPECT_TRUE(QDir(folder.path()).isEmpty());

  // The suffixes stand in the other order than in a converted file, yet both load as JSON: the
  // opening brace decides, not the name.
  const QString path = pathOf(QStringLiteral("Desk.sim.json"));
  dialogs->addAnswer(path);
  kv->SimulatorSave();
  const QByteArray written = readBytes(path);
  EXPECT_TRUE(written.startsWith("{\"format\":1,"));
  EXPECT_TRUE(written.endsWith(",\"app-version\":\"3.2.1\"}"));

  auto loaded = std::make_shared<Korvel>();
  ASSERT_TRUE(loaded->SimulatorLoad(path, false));
  EXPECT_TRUE(loaded->simulated);
  EXPECT_EQ(loaded->name, QStringLiteral("Desk/1"));
  EXPECT_EQ(loaded->KVControls[0]->controlValueCurrent, -12);
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Desk.sim.json")});
}

}  // namespace
