// The model against an emulated device: what a settings load sends, and what
// a connection does with a good or an unusable menu cache.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "EmulatorTestSupport.h"
#include "LinkDriver.h"
#include "ModelFixture.h"

using namespace model_testing;
using emulator::Bytes;

namespace {

// Runs the link against an emulated device and judges the model by the frames that cross the bus.
// A test starts a LinkDriver and waits for kStateRefresh, where the description is complete,
// whether it was discovered or read from the cache. The settings tests then clear the record, load
// a file and examine the new frames through trafficOf. The cache tests carry the bytes of a cache
// from one LinkDriver to the next and write them before start, because the link looks for the file
// while it connects.
constexpr int kDiscoveryTicks = 60000;
constexpr uint8_t kSetValue = 26;
constexpr uint8_t kSetString = 29;
constexpr uint8_t kRename = 9;
// The device's reply to a set value; the byte after the command is the control number.
constexpr uint8_t kValueReply = 25;

Bytes bytesOf(const QByteArray& block) { return Bytes(block.begin(), block.end()); }

// The frames of one record in time order, each marked with its direction.
struct Traffic {
  bool toDevice;
  Bytes frame;
};

std::vector<Traffic> trafficOf(const linktest::LinkDriver& link) {
  std::vector<Traffic> out;
  for (const emulator::RecordEntry& entry : link.bus.record()) {
    // The record covers the whole bus, so entries of other sources are dropped, as are kinds that
    // are neither sent nor received frames.
    if (entry.source != &link.device) continue;
    if (entry.kind == emulator::RecordEntry::Kind::ToDevice) out.push_back({true, entry.frame});
    if (entry.kind == emulator::RecordEntry::Kind::ToHost) out.push_back({false, entry.frame});
  }
  return out;
}

// The command is the second byte of a frame. A shorter frame gives 0, which none of the commands
// compared here uses.
uint8_t commandOf(const Bytes& frame) { return frame.size() > 1 ? frame[1] : 0; }

TEST(SettingsTraffic, RenameFirstThenOneBlockPerLineEachAfterTheEcho) {
  linktest::LinkDriver link(emulator::testing::twoMenuDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  std::shared_ptr<Korvel> kv = link.kv;
  // The saved name must differ from this one, or the load would send no rename.
  ASSERT_EQ(kv->name, QStringLiteral("Unit A"));

  // Settings saved from another unit of the same model.
  auto other = std::make_shared<Korvel>();
  other->name = QStringLiteral("R\u00e9gie");
  // Model number and software version are copied because the load refuses another model and asks
  // about another version, and no answer to that question is scripted.
  other->modelNumber = kv->modelNumber;
  other->swVersion = kv->swVersion;
  addControl(*other, 0, QStringLiteral("Gain"), 0, -12);
  addControl(*other, 1, QStringLiteral("Input"), 3, 2);
  addControl(*other, 3, QStringLiteral("Mute"), 2, 1);
  QTemporaryDir folder;
  const QString file = QDir(folder.path()).filePath(QStringLiteral("other.mcf"));
  ScriptedDialogsScope dialogs;
  // The same path answers the save dialog here and the open dialog further down.
  dialogs->addAnswer(file);
  other->SettingsSave();

  // Drops the frames of discovery, so that the count of blocks below covers the load alone.
  link.bus.clearRecord();
  dialogs->addAnswer(file);
  kv->SettingsLoad();
  ASSERT_EQ(kv->commControlState, Korvel::kStateSendBatchChange);
  // Both conditions are needed: the empty queue says that the blocks were taken, the state that
  // the link has finished the batch and returned to normal work.
  ASSERT_TRUE(link.runUntil(
      [&] { return kv->userSetControlQueue.isEmpty() && kv->commControlState == Korvel::kStateRefresh; }, 20000));
  // The extra time would bring out a surplus block, which the count of four would then catch.
  link.run(200);

  std::vector<Bytes> blocks;
  // Runs parallel to blocks: at[i] is the position of blocks[i] in the whole traffic, needed below
  // to look between two blocks.
  std::vector<size_t> at;
  const std::vector<Traffic> traffic = trafficOf(link);
  for (size_t i = 0; i < traffic.size(); ++i) {
    const uint8_t command = commandOf(traffic[i].frame);
    if (traffic[i].toDevice && (command == kRename || command == kSetValue || command == kSetString)) {
      blocks.push_back(traffic[i].frame);
      at.push_back(i);
    }
  }
  ASSERT_EQ(blocks.size(), 4u);
  // Command 9, the name with one byte a letter and a closing zero byte, six bytes and one. Unlike
  // a set block it has no fixed length.
  EXPECT_EQ(blocks[0], linktest::framed(bytesOf(QByteArray("\x09R\xe9gie", 6) + QByteArray(1, '\0'))));
  const qint16 values[][2] = {{0, -12}, {1, 2}, {3, 1}};
  for (int i = 0; i < 3; ++i) {
    QByteArray block(Korvel::kSetControlBlockLength, '\0');
    block[0] = static_cast<char>(kSetValue);
    block[1] = static_cast<char>(values[i][0]);
    // High byte first: -12 is FFF4, so the bytes are ff and f4.
    block[2] = static_cast<char>((values[i][1] >> 8) & 0xFF);
    block[3] = static_cast<char>(values[i][1] & 0xFF);
    EXPECT_EQ(blocks[i + 1], linktest::framed(bytesOf(block))) << i;
  }
  // Each set block leaves only after the device echoed the one before.
  for (size_t i = 2; i < at.size(); ++i) {
    bool echoed = false;
    for (size_t j = at[i - 1] + 1; j < at[i]; ++j)
      echoed = echoed || (!traffic[j].toDevice && commandOf(traffic[j].frame) == kValueReply &&
                          traffic[j].frame.size() > 2 && traffic[j].frame[2] == blocks[i - 1][2]);
    EXPECT_TRUE(echoed) << "block " << i;
  }
  EXPECT_EQ(kv->KVControls[0]->controlValueCurrent, -12);
  EXPECT_EQ(kv->KVControls[1]->controlValueCurrent, 2);
  EXPECT_EQ(kv->KVControls[3]->controlValueCurrent, 1);
}

TEST(SettingsTraffic, ARefusedFileSendsNothing) {
  linktest::LinkDriver link(emulator::testing::twoMenuDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  QTemporaryDir folder;
  const QString file = QDir(folder.path()).filePath(QStringLiteral("other.mcf"));
  // The file is for an X9 while the device is an X1, so the load stops before it queues a rename
  // or a value.
  ASSERT_TRUE(writeBytes(file, "Saved by Korvel\nUnit A\nX9\n2.1\n0,5\n"));
  ScriptedDialogsScope dialogs;
  dialogs->addAnswer(file);
  link.bus.clearRecord();
  link.kv->SettingsLoad();
  // Gives the link time to send a block queued by mistake; without it the check of the traffic
  // would prove little.
  link.run(2000);
  for (const Traffic& t : trafficOf(link)) {
    if (t.toDevice) {
      EXPECT_TRUE(commandOf(t.frame) != kSetValue && commandOf(t.frame) != kRename);
    }
  }
  // The file asks for 5, so the unchanged 12 shows that its line was not applied.
  EXPECT_EQ(link.kv->KVControls[0]->controlValueCurrent, 12);
}

// The first connection discovers the device and writes a cache with an empty menu list. The second
// must accept that list as an answer, or such a device would be asked for its menu count on every
// connection.
TEST(MenuCacheTraffic, ADeviceWithoutMenusIsDiscoveredOnlyOnce) {
  constexpr uint8_t kMenuCountRequest = 16;
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.description.menus.clear();
  QByteArray cached;
  {
    linktest::LinkDriver link(config);
    link.start();
    ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
    EXPECT_TRUE(link.kv->KVMenus.empty());
    cached = readBytes(link.kv->MenuCacheFilePath());
    ASSERT_TRUE(cached.contains("\"menu\":[]"));
  }
  linktest::LinkDriver link(config);
  const QString path = QDir(link.cacheFolder()).filePath(QStringLiteral("X1_2.1_B.cached.json"));
  ASSERT_TRUE(writeBytes(path, cached));
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  for (const auto& frame : link.sent()) EXPECT_NE(commandOf(frame.frame), kMenuCountRequest);
  // Equal bytes show that the second connection left the file as it found it.
  EXPECT_EQ(readBytes(path), cached);
}

// Three connections to the same kind of device: the first makes a cache, the second uses it
// without asking for the menu count, and the third meets a bad one and falls back to discovery.
TEST(MenuCacheTraffic, AGoodCacheSkipsDiscoveryAndAnUnusableOneIsReplaced) {
  const QString cacheName = QStringLiteral("X1_2.1_B.cached.json");
  constexpr uint8_t kMenuCountRequest = 16;
  QByteArray good;
  {
    linktest::LinkDriver link(emulator::testing::twoMenuDevice());
    link.start();
    ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
    EXPECT_EQ(QFileInfo(link.kv->MenuCacheFilePath()).fileName(), cacheName);
    good = readBytes(link.kv->MenuCacheFilePath());
    ASSERT_FALSE(good.isEmpty());
  }
  {
    // The same kind of device again: the description comes from the file.
    linktest::LinkDriver link(emulator::testing::twoMenuDevice());
    ASSERT_TRUE(writeBytes(QDir(link.cacheFolder()).filePath(cacheName), good));
    link.start();
    ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
    for (const auto& frame : link.sent()) EXPECT_NE(commandOf(frame.frame), kMenuCountRequest);
    EXPECT_EQ(link.kv->KVMenus.size(), 2u);
  }

  linktest::LinkDriver link(emulator::testing::twoMenuDevice());
  const QString path = QDir(link.cacheFolder()).filePath(cacheName);
  // Valid JSON with a format the reader does not accept, so the refusal comes from the format
  // check and not from the parser.
  ASSERT_TRUE(writeBytes(path, "{\"format\":2}"));
  LogCapture log;
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  EXPECT_EQ(link.kv->KVMenus.size(), 2u);
  EXPECT_EQ(link.kv->KVMenus[1]->menuName, QStringLiteral("Audio"));
  // Discovery wrote a fresh, readable cache in place of the broken one.
  const QByteArray rewritten = readBytes(path);
  EXPECT_TRUE(rewritten.startsWith("{\"format\":1,"));
  // Shows that the bad file was read and refused; a reader that never opened it would also end
  // with two menus and a fresh cache.
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: kvJSON() Unsupported Format 2")));
}

}  // namespace
