// The menu cache: its file name, the exact bytes written, reading back, and
// what happens to a cache that cannot give the device a panel.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "ModelFixture.h"
#include "app/App.h"
#include "platform/SystemLog.h"

using namespace model_testing;

namespace {

// Runs the menu cache against real files, with a temporary folder standing in for the
// application's cache folder during each test. A filled device from makeMixer writes a cache and
// connectedMixer, which knows little more than its identity, reads one back, so the menus and
// controls it gains must come from the file. The last argument of MenuCacheRead decides what
// becomes of a bad file: with false it is deleted and the device goes on to discovery, with true
// it stays on disk. The cache folder is a field of the shared application object, so SetUp
// replaces it before a path is built and TearDown puts it back.
QByteArray withoutKey(const QByteArray& json, const char* key) {
  // The ordered type keeps the members in file order where the plain json type would sort them by
  // name, so the result differs from the input by the erased member alone.
  auto parsed = nlohmann::ordered_json::parse(json.toStdString());
  parsed.erase(key);
  return QByteArray::fromStdString(parsed.dump());
}

class MenuCache : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body. The old folder is saved before the field is
  // overwritten, because the application object lives on into later tests.
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_NE(theApp(), nullptr);
    savedCacheFolder = theApp()->cacheFolderItem;
    theApp()->cacheFolderItem = folder.path();
  }
  void TearDown() override { theApp()->cacheFolderItem = savedCacheFolder; }

  // A real device as the version reply leaves it: identity known, no description.
  static std::shared_ptr<Korvel> connectedMixer() {
    auto kv = std::make_shared<Korvel>();
    // Model number, software version and hardware version give the file name X1_2.1_B.cached.json,
    // the same as for makeMixer, so a cache written by one is found by the other.
    kv->modelNumber = QStringLiteral("X1");
    kv->modelName = QStringLiteral("Mixer");
    kv->name = QStringLiteral("Desk");
    kv->swVersion = QStringLiteral("2.1");
    kv->hwVersion = QStringLiteral("B");
    // A usable cache leaves this state as it is; an unusable one moves it to kStateAskMenuCount
    // and the status to kStatusAlive.
    kv->commControlState = Korvel::kStateReadMenuCache;
    kv->korvelStatus = Korvel::kStatusReadingCache;
    return kv;
  }

  QTemporaryDir folder;
  QString savedCacheFolder;
};

TEST_F(MenuCache, FileNameJoinsTheThreeTexts) {
  auto kv = std::make_shared<Korvel>();
  kv->modelNumber = QStringLiteral("KX");
  kv->swVersion = QStringLiteral("1.2");
  kv->hwVersion = QStringLiteral("B");
  EXPECT_EQ(kv->MenuCacheFileName(), QStringLiteral("KX_1.2_B.cached.json"));
  EXPECT_EQ(kv->MenuCacheFilePath(), QDir(folder.path()).filePath(QStringLiteral("KX_1.2_B.cached.json")));
}

// The name is built from texts the device sends. The rows try parent steps, an absolute path,
// backslashes, a leading dot and control characters, in different parts of the name.
TEST_F(MenuCache, DeviceTextsCannotLeaveTheCacheFolder) {
  const QString texts[][3] = {
      {QStringLiteral("../../x"), QStringLiteral("1"), QStringLiteral("B")},
      {QStringLiteral("X1"), QStringLiteral("/etc/passwd"), QStringLiteral("B")},
      {QStringLiteral("X1"), QStringLiteral("1"), QStringLiteral("..\\..\\B")},
      {QStringLiteral(".hidden"), QStringLiteral("1"), QStringLiteral("B")},
      {QStringLiteral("X\n1"), QString(QChar(0)) + QStringLiteral("1"), QStringLiteral("B\x7f")},
  };
  QStringList names;
  for (const auto& t : texts) {
    auto kv = std::make_shared<Korvel>();
    kv->modelNumber = t[0];
    kv->swVersion = t[1];
    kv->hwVersion = t[2];
    const QString name = kv->MenuCacheFileName();
    EXPECT_FALSE(name.contains(u'/')) << name.toStdString();
    EXPECT_FALSE(name.contains(u'\\')) << name.toStdString();
    EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    // 0x20 is the space, the first character after the control range that holds the line feed and
    // the null of the last row.
    for (const QChar c : name) EXPECT_GE(c.unicode(), 0x20) << name.toStdString();
    // absolutePath drops the last component, so equality means the file lies directly in the cache
    // folder, neither above it nor in a subfolder.
    EXPECT_EQ(QFileInfo(kv->MenuCacheFilePath()).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    names << name;
  }
  // Replacing characters must not make different devices equal: five inputs still need five names,
  // or two devices would share one cache.
  names.removeDuplicates();
  EXPECT_EQ(names.size(), 5);
}

// Comparing bytes fixes member order and spacing as well as values. The application version is
// part of the file, so a new version number also needs a new golden file.
TEST_F(MenuCache, WriterProducesTheGoldenBytes) {
  auto kv = makeMixer();
  const QString path = kv->MenuCacheFilePath();
  ASSERT_TRUE(path.endsWith(QStringLiteral("/X1_2.1_B.cached.json")));
  ASSERT_TRUE(kv->MenuCacheWrite(path));
  const QByteArray written = readBytes(path);
  EXPECT_EQ(written, readBytes(golden(QStringLiteral("X1_2.1_B.cached.json"))));
  EXPECT_TRUE(written.endsWith("\"app-version\":\"3.2.1\"}"));
}

TEST_F(MenuCache, AWriteThatCannotHappenLeavesNoFileAndSaysSo) {
  auto kv = makeMixer();
  LogCapture log;
  // The folder "missing" does not exist and the writer does not create it, so the write fails.
  const QString path = QDir(folder.path()).filePath(QStringLiteral("missing/X1_2.1_B.cached.json"));
  EXPECT_FALSE(kv->MenuCacheWrite(path));
  EXPECT_FALSE(QFileInfo::exists(path));
  ASSERT_EQ(log.lines.size(), 1);
  EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("_ERR: MenuCacheWrite(): Can't write ")));
}

TEST_F(MenuCache, ReadGivesAConnectedDeviceItsDescription) {
  // The writer's device is named Régie A and the reader Desk. The name check below thus shows that
  // the device's own name wins over whatever the file holds.
  ASSERT_TRUE(makeMixer()->MenuCacheWrite(QDir(folder.path()).filePath(QStringLiteral("X1_2.1_B.cached.json"))));
  auto kv = connectedMixer();
  EXPECT_TRUE(kv->MenuCacheRead(kv->MenuCacheFilePath(), false));
  EXPECT_FALSE(kv->simulated);
  ASSERT_EQ(kv->KVMenus.size(), 3u);
  EXPECT_EQ(kv->KVMenus[2]->menuName, QStringLiteral("Extra"));
  ASSERT_TRUE(kv->KVControls[201]);
  // A value from the cache is not yet confirmed by the device, so the control starts dirty.
  EXPECT_TRUE(kv->KVControls[201]->dirty);
  EXPECT_EQ(kv->name, QStringLiteral("Desk"));
  // The link goes on from here: the read leaves its state alone.
  EXPECT_EQ(kv->commControlState, Korvel::kStateReadMenuCache);
  EXPECT_TRUE(QFileInfo::exists(kv->MenuCacheFilePath()));
}

// An empty menu array is a valid description of a device without menus. A missing "menu" key,
// tried in the next test, makes the cache unusable.
TEST_F(MenuCache, ACacheWithoutMenusIsUsedAndKept) {
  auto kv = connectedMixer();
  const QString path = kv->MenuCacheFilePath();
  ASSERT_TRUE(writeBytes(path, "{\"format\":1,\"modelNumber\":\"X1\",\"modelName\":\"M\",\"menu\":[],\"control\":[]}"));
  LogCapture log;
  EXPECT_TRUE(kv->MenuCacheRead(path, false));
  EXPECT_TRUE(kv->KVMenus.empty());
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(kv->commControlState, Korvel::kStateReadMenuCache);
  EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'\n').toStdString();
}

TEST_F(MenuCache, AnUnusableCacheIsDeletedAndTheDeviceDiscovered) {
  const QByteArray good = readBytes(golden(QStringLiteral("X1_2.1_B.cached.json")));
  struct Case {
    const char* what;
    QByteArray bytes;
    bool present;
  };
  // The edited caches are the golden one with a single kind of change, so that change is the
  // reason for the refusal. JSON keys are case-sensitive, so "PUI" leaves the controls without
  // their "pui" member.
  const Case cases[] = {
      {"missing", QByteArray(), false},
      {"not JSON", QByteArray("{\"format\":1,"), true},
      {"a JSON array", QByteArray("[1,2]"), true},
      {"format 2", QByteArray(good).replace("{\"format\":1,", "{\"format\":2,"), true},
      {"no menus", withoutKey(good, "menu"), true},
      {"broken control", QByteArray(good).replace("\"pui\":", "\"PUI\":"), true},
      // 100,000 levels of arrays as the format: printing or copying it whole would overflow the stack.
      {"deeply nested format", readBytes(golden(QStringLiteral("nested-format.cached.json"))), true},
  };
  for (const Case& c : cases) {
    auto kv = connectedMixer();
    const QString path = kv->MenuCacheFilePath();
    // The rounds share one path, since connectedMixer gives the same file name each time. Removing
    // the file first makes sure that the "missing" case finds none.
    QFile::remove(path);
    if (c.present) {
      ASSERT_TRUE(writeBytes(path, c.bytes)) << c.what;
    }
    // Differs from the Mixer in the golden file, so a header taken over from a refused cache would
    // show.
    kv->modelName = QStringLiteral("From device");
    // The file is gone before any line about it is written.
    bool presentWhenLogged = false;
    LogCapture log;
    // Set after LogCapture is constructed, and appending to its lines, so that log.contains below
    // still works while the sink also looks at the disk for each line.
    SystemLog::setSink([&](const QString& line) {
      presentWhenLogged = presentWhenLogged || QFileInfo::exists(path);
      log.lines.append(line);
    });
    EXPECT_FALSE(kv->MenuCacheRead(path, false)) << c.what;
    EXPECT_FALSE(presentWhenLogged) << c.what;
    EXPECT_FALSE(QFileInfo::exists(path)) << c.what;
    // Some of these files hold valid parts beside the bad one. None may stay in the model, because
    // discovery starts from an empty description.
    EXPECT_TRUE(kv->KVMenus.empty()) << c.what;
    for (const auto& control : kv->KVControls) EXPECT_FALSE(control) << c.what;
    EXPECT_EQ(kv->commControlState, Korvel::kStateAskMenuCount) << c.what;
    EXPECT_EQ(kv->korvelStatus, Korvel::kStatusAlive) << c.what;
    EXPECT_EQ(kv->modelNumber, QStringLiteral("X1")) << c.what;
    EXPECT_EQ(kv->modelName, QStringLiteral("From device")) << c.what;
    EXPECT_TRUE(log.contains(QStringLiteral("_ERR: MenuCacheRead(): Menu cache ") + path +
                             QStringLiteral(" unusable; deleted, discovering the device.")))
        << c.what << "\n"
        << log.lines.join(u'\n').toStdString();
  }
}

TEST_F(MenuCache, AReadValueIsLoggedAsAShortExcerpt) {
  struct Case {
    const char* what;
    std::string format;
    // Null stands for the long text, whose expected excerpt is built below: 5000 letters become
    // the first 40 and an ellipsis. Arrays and objects are logged as their brackets, without their
    // content.
    const char* logged;
  };
  const Case cases[] = {
      {"number", "2", "2"},
      {"text", "\"one\"", "one"},
      {"long text", "\"" + std::string(5000, 'x') + "\"", nullptr},
      {"array", "[[[1,2]]]", "[…]"},
      {"object", "{\"a\":{\"b\":1}}", "{…}"},
  };
  for (const Case& c : cases) {
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Odd.sim"));
    ASSERT_TRUE(writeBytes(path, QByteArray::fromStdString("{\"format\":" + c.format + "}")));
    auto kv = std::make_shared<Korvel>();
    LogCapture log;
    EXPECT_FALSE(kv->MenuCacheRead(path, true));
    const QString expected = QStringLiteral("_ERR: kvJSON() Unsupported Format ") +
                             (c.logged ? QString::fromUtf8(c.logged) : QString(40, u'x') + QChar(0x2026));
    EXPECT_TRUE(log.contains(expected)) << c.what << "\n" << log.lines.join(u'\n').left(300).toStdString();
  }
}

TEST_F(MenuCache, ADeeplyNestedSimulatorFileIsRefusedAndKept) {
  const QString path = QDir(folder.path()).filePath(QStringLiteral("Nested.sim"));
  // Works on a copy, so that a load which deleted its file could not take the golden one with it.
  ASSERT_TRUE(QFile::copy(golden(QStringLiteral("nested-format.cached.json")), path));
  auto kv = std::make_shared<Korvel>();
  LogCapture log;
  EXPECT_FALSE(kv->SimulatorLoad(path, false));
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: MenuCacheRead(): Not a JSON text: ") + path +
                           QStringLiteral(" (nested deeper than 64 levels)")))
      << log.lines.join(u'\n').toStdString();
}

// The true argument marks a simulator file, which belongs to the user and can't be rebuilt by
// discovery. The device counts as simulated even though the read fails, and its link state does
// not move.
TEST_F(MenuCache, ABrokenSimulatorFileIsNeverDeleted) {
  const QString path = QDir(folder.path()).filePath(QStringLiteral("Broken.sim"));
  ASSERT_TRUE(writeBytes(path, "{\"format\":2}"));
  auto kv = std::make_shared<Korvel>();
  LogCapture log;
  EXPECT_FALSE(kv->MenuCacheRead(path, true));
  EXPECT_TRUE(kv->simulated);
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(kv->commControlState, Korvel::kStateNotStarted);
}

}  // namespace
