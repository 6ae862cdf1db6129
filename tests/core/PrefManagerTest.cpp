/*
 * Exercises the preference store through its public calls and checks three things after each step:
 * what the getters return, the exact bytes of the file, and the lines logged. The fixture gives a
 * test a file name, a version and an empty log, but the store does not read the file until the
 * first get or set. A test can therefore still write the file or redirect the folder after SetUp.
 * Calling InitPrefs again makes the next access load from disk. The file is plain text: a version
 * line, then a key line and a value line for each entry.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/HalvCore.h"
#include "core/PrefManager.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"

namespace {
// These three texts are compared with whole captured lines, so a prefix or any change in wording
// in PrefManager fails the tests that use them.
const QString kNoFolder =
    QStringLiteral("The user preferences folder doesn't exist and could not be created.");
const QString kFailedRead = QStringLiteral("Failed to read pref file.");
const QString kFailedWrite = QStringLiteral("Failed to write pref file.");

// A file that cannot be opened gives a marker text, so a missing file cannot pass for an empty one
// in a comparison.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// ASSERT_TRUE needs a function returning void and leaves just this helper when it fails; the
// calling test runs on. The bytes reach the disk when file goes out of scope, before the caller
// goes on to load them.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Points the preferences folder elsewhere for one test.
class ConfigHome {
 public:
  // The old value is taken in the initializer, before the body overwrites it. Make this object
  // before the first preference access of a test, as that access is what looks for the folder.
  explicit ConfigHome(const QString& folder) : saved(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", folder.toUtf8());
  }
  // Runs also when an ASSERT leaves the test early, so later tests do not inherit the redirected
  // folder.
  ~ConfigHome() { qputenv("XDG_CONFIG_HOME", saved); }

 private:
  QByteArray saved;
};

// The store and the log level are shared by the whole process, so SetUp puts the store back to a
// known state for each test. The captured lines need no such reset: GoogleTest builds a new
// fixture object, and with it a new LogCapture, for each test.
class PrefManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test its own file, so no test sees another's entries.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fileName = QStringLiteral("com.example.prefs.") + QString::fromLatin1(info->name());
    // A file left by an earlier run would otherwise be loaded and break the exact byte
    // comparisons.
    QFile::remove(path());
    PrefManager::SetLongVersion(QStringLiteral("3.2.1"));
    // Sets the file name without reading: tests write the file after this call and still see its
    // content loaded.
    PrefManager::InitPrefs(fileName);
    HalvCore::clearRecentLog();
  }
  // The folder is asked for at each call, not remembered. Tests that use ConfigHome build the path
  // from their own folder instead.
  QString path() const { return QDir(Paths::preferencesFolder()).filePath(fileName); }

  QString fileName;
  LogCapture log;
};

// The get is what creates the file. An absent key reads as the text "null", while the integer read
// returns the default it was given.
TEST_F(PrefManagerTest, FirstRunCreatesAFileWithOnlyTheVersionLine) {
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("frameColor")), QStringLiteral("null"));
  EXPECT_EQ(readAll(path()), QByteArray("3.2.1\n"));
  EXPECT_EQ(PrefManager::GetPrefInteger(QStringLiteral("KVListSortOrder"), 0), 0);
  EXPECT_TRUE(log.lines.isEmpty());
}

// The first line is skipped whatever it holds, as the "x" case shows. A key at the end without a
// value line gives an empty text, which differs from the "null" of an absent key.
TEST_F(PrefManagerTest, LoadsKeyAndValueLinesAfterTheVersionLine) {
  struct Case {
    const char* name;
    QByteArray file;
    QList<std::pair<QString, QString>> expected;  // key, GetPref result
  };
  const Case cases[] = {
      {"version line only", "3.2.1\n", {{QString(), QStringLiteral("null")}}},
      {"version line without line end", "3.2.1", {{QString(), QStringLiteral("null")}}},
      {"two entries",
       "3.2.1\nKVListSortOrder\n1\nframeColor\n&h003F3F3F\n",
       {{QStringLiteral("KVListSortOrder"), QStringLiteral("1")},
        {QStringLiteral("frameColor"), QStringLiteral("&h003F3F3F")}}},
      {"last key without value line",
       "3.2.1\nactive-screen\n1\nlonely\n",
       {{QStringLiteral("lonely"), QString()}, {QStringLiteral("active-screen"), QStringLiteral("1")}}},
      {"key twice keeps the later value",
       "x\nactive-screen\n1\nactive-screen\n2\n",
       {{QStringLiteral("active-screen"), QStringLiteral("2")}}},
      {"carriage return line ends",
       "3.2.1\r\nKVListSortOrder\r\n1\r\n",
       {{QStringLiteral("KVListSortOrder"), QStringLiteral("1")}}},
      {"UTF-8 texts", "3.2.1\nMain Window \xC3\xA9-win-top\n-12\n",
       {{QStringLiteral("Main Window \u00e9-win-top"), QStringLiteral("-12")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeAll(path(), c.file);
    // Without this the entries of the case before would still be in memory and the rewritten file
    // would not be looked at.
    PrefManager::InitPrefs(fileName);
    for (const auto& [key, value] : c.expected) EXPECT_EQ(PrefManager::GetPref(key), value);
  }
  EXPECT_TRUE(log.lines.isEmpty());
}

// The file is written after SetUp has called InitPrefs, so the setter itself has to load before it
// saves. If it saved straight away, KVListSortOrder would be lost.
TEST_F(PrefManagerTest, FirstChangeLoadsTheFileSoOtherEntriesSurvive) {
  writeAll(path(), "old version\nKVListSortOrder\n1\n");
  PrefManager::SetLongVersion(QStringLiteral("3.2.1 (849)"));
  PrefManager::SetPrefBool(QStringLiteral("LoadSimulatedOnOpen"), true);
  // The old version line is replaced by the current version, not kept.
  EXPECT_EQ(readAll(path()),
            QByteArray("3.2.1 (849)\nKVListSortOrder\n1\nLoadSimulatedOnOpen\ntrue\n"));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("LoadSimulatedOnOpen")), QStringLiteral("true"));
}

TEST_F(PrefManagerTest, SettersStoreTheirTextForms) {
  PrefManager::SetPrefInt(QStringLiteral("active-screen"), -5);
  PrefManager::SetPrefBool(QStringLiteral("LoadSimulatedOnOpen"), false);
  PrefManager::SetPref(QStringLiteral("frameColor"), QStringLiteral("&h003F3F3F"));
  // Entries come out sorted by key, not in the order they were set. Capitals sort before small
  // letters, so LoadSimulatedOnOpen precedes active-screen although it was set second.
  EXPECT_EQ(readAll(path()),
            QByteArray("3.2.1\nLoadSimulatedOnOpen\nfalse\nactive-screen\n-5\nframeColor\n&h003F3F3F\n"));
  // The file is read once per run; a reload sees the same entries.
  PrefManager::InitPrefs(fileName);
  EXPECT_EQ(PrefManager::GetPrefInteger(QStringLiteral("active-screen"), 0), -5);
  // The default is the opposite of the stored value, so a fallback would show.
  EXPECT_FALSE(PrefManager::GetPrefBool(QStringLiteral("LoadSimulatedOnOpen"), true));
}

// Words for true and false are read regardless of case, as "FALSE" shows. Text that is neither,
// such as "maybe", counts like an absent key and gives the default, and so does text that is no
// number.
TEST_F(PrefManagerTest, TypedReadsFallBackToTheirDefaults) {
  writeAll(path(), "v\nyes\ntrue\nno\nFALSE\nword\nmaybe\nnumber\n42\nnegative\n-7\n");
  struct BoolCase {
    const char* key;
    bool defaultValue, result;
  };
  // Where an entry should decide, the default is its opposite. For "word" and "absent" the result
  // equals the default.
  for (const BoolCase& c : {BoolCase{"yes", false, true}, BoolCase{"no", true, false},
                            BoolCase{"word", true, true}, BoolCase{"absent", true, true},
                            BoolCase{"absent", false, false}})
    EXPECT_EQ(PrefManager::GetPrefBool(QString::fromLatin1(c.key), c.defaultValue), c.result) << c.key;
  struct IntCase {
    const char* key;
    qint64 defaultValue, result;
  };
  for (const IntCase& c : {IntCase{"number", 0, 42}, IntCase{"negative", 0, -7},
                           IntCase{"word", 3, 3}, IntCase{"absent", 9, 9}})
    EXPECT_EQ(PrefManager::GetPrefInteger(QString::fromLatin1(c.key), c.defaultValue), c.result) << c.key;
}

TEST_F(PrefManagerTest, MissingPreferencesFolderIsReportedAsPlainLines) {
  QTemporaryDir temp;
  // A folder below a plain file can never be made.
  writeAll(temp.filePath(QStringLiteral("file")), "not a folder");
  // Declared after temp, so it is destroyed first and the variable is restored before the
  // temporary folder is deleted.
  ConfigHome home(temp.filePath(QStringLiteral("file/config")));
  // Raised so that the level would matter if the lines passed through HalvCore::Log; the check of
  // the recent lines relies on that route not being taken.
  HalvCore::logLevel = 3;
  PrefManager::InitPrefs(fileName);

  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("frameColor")), QStringLiteral("null"));
  EXPECT_EQ(log.lines, (QStringList{kNoFolder, kFailedRead}));

  // Drops the two lines of the read, so the next comparison sees just those of the write. The
  // folder line is expected again, as the write looks for the folder anew.
  log.clear();
  PrefManager::SetPref(QStringLiteral("frameColor"), QStringLiteral("&h00FF0000"));
  EXPECT_EQ(log.lines, (QStringList{kNoFolder, kFailedWrite}));
  // The change holds for this run.
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("frameColor")), QStringLiteral("&h00FF0000"));
  // Not through HalvCore::Log: no prefix, no threshold, not among the recent lines.
  EXPECT_EQ(HalvCore::readRecentLog(), QString());
  // The level is global and SetUp does not reset it.
  HalvCore::logLevel = 0;
}

TEST_F(PrefManagerTest, MissingPreferencesFolderIsCreated) {
  QTemporaryDir temp;
  // Neither "fresh" nor "config" exists, so the parent has to be made as well.
  const QString folder = temp.filePath(QStringLiteral("fresh/config"));
  ConfigHome home(folder);
  PrefManager::InitPrefs(fileName);
  PrefManager::SetPref(QStringLiteral("a"), QStringLiteral("b"));
  EXPECT_EQ(readAll(QDir(folder).filePath(fileName)), QByteArray("3.2.1\na\nb\n"));
  EXPECT_TRUE(log.lines.isEmpty());
}

// On Linux /proc/self is an existing directory in which no file can be created. The setter first
// tries to load, which logs the failed read, and then to save, which logs the failed write. The
// new value still stays in memory.
TEST_F(PrefManagerTest, AFolderThatTakesNoFilesFailsEveryWrite) {
  // It exists, so only the two failure lines appear, never the folder line.
  ConfigHome home(QStringLiteral("/proc/self"));
  PrefManager::InitPrefs(fileName);
  PrefManager::SetPrefInt(QStringLiteral("KVListSortOrder"), 1);
  EXPECT_EQ(log.lines, (QStringList{kFailedRead, kFailedWrite}));
  EXPECT_EQ(PrefManager::GetPrefInteger(QStringLiteral("KVListSortOrder"), 0), 1);
}

// The old text takes 6 + 11 + 11 = 28 bytes and fits under the limit of 40. The new one needs 6 +
// 11 + 201 = 218, so writing breaks off partway. The old file can survive only if the new text
// goes to another file first.
TEST_F(PrefManagerTest, AWriteCutShortLeavesTheOldFileWhole) {
  PrefManager::SetPref(QStringLiteral("frameColor"), QStringLiteral("&h003F3F3F"));
  const QByteArray before = readAll(path());
  ASSERT_EQ(before, QByteArray("3.2.1\nframeColor\n&h003F3F3F\n"));

  // Files may not grow past 40 bytes for a moment: the new text cannot be written.
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write return an error that PrefManager can report.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = 40;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  PrefManager::SetPref(QStringLiteral("frameColor"), QString(200, QLatin1Char('F')));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(log.lines, QStringList{kFailedWrite});
  EXPECT_EQ(readAll(path()), before);
  // The trailing wildcard would also find a partly written file whose name starts with the
  // preference file's name, so this shows that none is left behind.
  EXPECT_EQ(QDir(Paths::preferencesFolder()).entryList({fileName + QStringLiteral("*")}, QDir::Files),
            QStringList{fileName});
}

// A directory stands where the file belongs, so opening it fails. The failure is logged and the
// directory is left in place.
TEST_F(PrefManagerTest, AFileThatCannotBeOpenedIsNotTakenForAStore) {
  ASSERT_TRUE(QDir().mkpath(path()));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("x")), QStringLiteral("null"));
  EXPECT_EQ(log.lines, QStringList{kFailedRead});
  EXPECT_TRUE(QFileInfo(path()).isDir());
  // QFile::remove in SetUp does not delete directories, so the test has to clear this one away
  // itself.
  QDir(path()).removeRecursively();
}

// Saving needs write permission on the folder, not just on the file, because the new text goes
// into a new file first. Root ignores these permissions, hence the skip.
TEST_F(PrefManagerTest, AFailedWriteLeavesTheOldFileWhole) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  QTemporaryDir temp;
  ConfigHome home(temp.path());
  PrefManager::InitPrefs(fileName);
  PrefManager::SetPref(QStringLiteral("KVListSortOrder"), QStringLiteral("1"));
  const QString file = temp.filePath(fileName);
  const QByteArray before = readAll(file);
  ASSERT_EQ(before, QByteArray("3.2.1\nKVListSortOrder\n1\n"));

  // No new file can be made beside the old one.
  QFile::setPermissions(temp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  PrefManager::SetPref(QStringLiteral("KVListSortOrder"), QStringLiteral("0"));
  // Write permission has to be back before temp is destroyed, or its content could not be deleted.
  QFile::setPermissions(temp.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  EXPECT_EQ(log.lines, QStringList{kFailedWrite});
  EXPECT_EQ(readAll(file), before);
  // The file still says 1 but memory holds the new 0. The default of 9 shows that the 0 is not a
  // fallback.
  EXPECT_EQ(PrefManager::GetPrefInteger(QStringLiteral("KVListSortOrder"), 9), 0);
}

// Unlike a directory at that path, a file that exists but denies reading is treated as an empty
// store: no line is logged, and the get writes a new file with just the version line.
TEST_F(PrefManagerTest, AnUnreadableFileIsReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  writeAll(path(), "3.2.1\nsecret\nvalue\n");
  QFile::setPermissions(path(), QFileDevice::WriteOwner);
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("secret")), QStringLiteral("null"));
  EXPECT_TRUE(log.lines.isEmpty());
  // Gives the test itself the right to read the file before comparing its bytes.
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(readAll(path()), QByteArray("3.2.1\n"));
}
}  // namespace
