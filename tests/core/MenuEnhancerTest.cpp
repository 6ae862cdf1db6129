/*
 * Checks how a JSON table of short names gives menus their proper names and icons. Init replaces
 * the whole table, after which GetProperName and GetIcon look names up in it; a name it lacks
 * comes back unchanged, with a grey tile drawn as its icon. The fixture points the global resource
 * folder at a temporary one with plain red and blue icons, so a single pixel tells which picture
 * was used. Broken tables and missing files are recognised by the lines they log.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "core/HalvCore.h"
#include "core/MenuEnhancer.h"
#include "platform/Paths.h"
#include "support/LogCapture.h"

namespace {
// Plain one-colour pictures, so that any pixel identifies the icon.
void writeIcon(const QString& path, int pixels, QColor colour) {
  QImage image(pixels, pixels, QImage::Format_ARGB32);
  image.fill(colour);
  ASSERT_TRUE(image.save(path));
}

// Ratio 1.0 asks for the 44-pixel picture whatever the display. The fixed format lets two results
// be compared as whole images.
QImage tileImage(const QIcon& icon) {
  return icon.pixmap(QSize(MenuEnhancer::kIconSize, MenuEnhancer::kIconSize), 1.0).toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

class MenuEnhancerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources.isValid());
    const QString icons = resources.filePath(QStringLiteral("menuIcons"));
    QDir().mkpath(icons);
    // Each icon has two files, the plain name with 44 pixels and the _88px one for double
    // resolution.
    writeIcon(icons + QStringLiteral("/red.png"), 44, Qt::red);
    writeIcon(icons + QStringLiteral("/red_88px.png"), 88, Qt::red);
    writeIcon(icons + QStringLiteral("/blue.png"), 44, Qt::blue);
    writeIcon(icons + QStringLiteral("/blue_88px.png"), 88, Qt::blue);
    Paths::setResourceFolderOverride(resources.path());
    HalvCore::logLevel = 1;
  }
  void TearDown() override {
    // The override is global, so later tests need the usual test resources put back.
    Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES));
    HalvCore::logLevel = 0;
  }

  QTemporaryDir resources;
  LogCapture log;
};

TEST_F(MenuEnhancerTest, TableGivesProperNamesAndIcons) {
  MenuEnhancer::Init(QStringLiteral(
      R"([{"short":"A","proper":"B","image":"red","note":"ignored"},
          {"short":"Vid","proper":"Video","image":"blue"}])"));
  EXPECT_EQ(MenuEnhancer::GetProperName(QStringLiteral("A")), QStringLiteral("B"));
  EXPECT_EQ(MenuEnhancer::GetProperName(QStringLiteral("Vid")), QStringLiteral("Video"));
  // The lookup distinguishes case: "a" is not "A", so it comes back as it went in.
  EXPECT_EQ(MenuEnhancer::GetProperName(QStringLiteral("a")), QStringLiteral("a"));
  EXPECT_EQ(MenuEnhancer::GetProperName(QStringLiteral("Other")), QStringLiteral("Other"));

  const QIcon icon = MenuEnhancer::GetIcon(QStringLiteral("A"));
  // Two sizes show that both files of the pair went into one icon.
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(44, 44), QSize(88, 88)}));
  EXPECT_EQ(tileImage(icon).pixelColor(22, 22), QColor(Qt::red));
  EXPECT_EQ(tileImage(MenuEnhancer::GetIcon(QStringLiteral("Vid"))).pixelColor(22, 22), QColor(Qt::blue));
  EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(MenuEnhancerTest, ALaterElementReplacesNameAndIcon) {
  MenuEnhancer::Init(QStringLiteral(R"([{"short":"A","proper":"B","image":"red"},
                                        {"short":"A","proper":"C","image":"blue"}])"));
  EXPECT_EQ(MenuEnhancer::GetProperName(QStringLiteral("A")), QStringLiteral("C"));
  EXPECT_EQ(tileImage(MenuEnhancer::GetIcon(QStringLiteral("A"))).pixelColor(22, 22), QColor(Qt::blue));
}

TEST_F(MenuEnhancerTest, AnEntryWithoutIconFilesHasNoIcon) {
  MenuEnhancer::Init(QStringLiteral(R"([{"short":"A","proper":"B","image":"missing"}])"));
  // A name that is in the table but has no picture gets a null icon; the grey tile is only for
  // names that are not in the table.
  EXPECT_TRUE(MenuEnhancer::GetIcon(QStringLiteral("A")).isNull());
  EXPECT_EQ(MenuEnhancer::GetProperName(QStringLiteral("A")), QStringLiteral("B"));
  // Two lines for one entry, as many as the files its icon lacks.
  EXPECT_EQ(log.lines.size(), 2);
  EXPECT_TRUE(log.lines.value(0).startsWith(QStringLiteral("_ERR: MenuEnhancer.loadMenuIcon(): ")));
}

TEST_F(MenuEnhancerTest, NoResourceFolderGivesNoIcon) {
  Paths::setResourceFolderOverride(resources.filePath(QStringLiteral("gone")));
  EXPECT_TRUE(MenuEnhancer::loadMenuIcon(QStringLiteral("red")).isNull());
}

TEST_F(MenuEnhancerTest, EmptyOrBrokenTablesAreEmptyTables) {
  struct Case {
    const char* name;
    const char* text;
    bool logged;
  };
  // Empty and blank texts count as an empty table and log nothing. In the last case the first
  // element is valid, yet one bad element discards the whole table.
  const Case cases[] = {
      {"empty text", "", false},
      {"blank text", " \n", false},
      {"empty array", "[]", false},
      {"not JSON", "[{\"short\":", true},
      {"not an array", R"({"short":"A","proper":"B","image":"red"})", true},
      {"element without image", R"([{"short":"A","proper":"B"}])", true},
      {"member not a text", R"([{"short":"A","proper":7,"image":"red"}])", true},
      {"element not an object", R"([{"short":"A","proper":"B","image":"red"}, 3])", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // A good table goes in first, so that the checks below also prove that a failed Init leaves
    // nothing of the previous one.
    MenuEnhancer::Init(QStringLiteral(R"([{"short":"A","proper":"B","image":"red"}])"));
    MenuEnhancer::Init(QString::fromUtf8(c.text));
    EXPECT_EQ(MenuEnhancer::GetProperName(QStringLiteral("A")), QStringLiteral("A"));
    // This point lies left of the letter: grey means the drawn tile, red would mean that the old
    // icon survived.
    EXPECT_EQ(tileImage(MenuEnhancer::GetIcon(QStringLiteral("A"))).pixelColor(3, 22),
              QColor(0x9F, 0x9F, 0x9F));
    if (c.logged) {
      ASSERT_EQ(log.lines.size(), 1);
      EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("_ERR: MenuEnhancer.Init(): ")));
    } else {
      EXPECT_TRUE(log.lines.isEmpty());
    }
  }
}

TEST_F(MenuEnhancerTest, ADeeplyNestedTableIsRefusedUnread) {
  // Init must get through 100000 open brackets and log just this one line, which names the depth
  // as the reason.
  log.clear();
  MenuEnhancer::Init(QString(100000, u'[') + QString(100000, u']'));
  EXPECT_EQ(log.lines, QStringList{QStringLiteral(
                           "_ERR: MenuEnhancer.Init(): menuNameIconMap.json ignored, it is nested deeper than 64 levels")});
}

TEST_F(MenuEnhancerTest, UnknownNameGetsAGreyTileWithItsFirstLetter) {
  MenuEnhancer::Init(QString());
  const QIcon icon = MenuEnhancer::GetIcon(QStringLiteral("Picture"));
  ASSERT_FALSE(icon.isNull());
  EXPECT_TRUE(icon.availableSizes().contains(QSize(44, 44)));
  const QImage tile = tileImage(icon);
  ASSERT_EQ(tile.size(), QSize(44, 44));
  // Opposite corners are transparent while (40, 40) below is grey, so the tile's corners are cut
  // off but only slightly.
  EXPECT_EQ(tile.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(tile.pixelColor(43, 43).alpha(), 0);
  for (QPoint grey : {QPoint(22, 3), QPoint(3, 22), QPoint(40, 40)})
    EXPECT_EQ(tile.pixelColor(grey), QColor(0x9F, 0x9F, 0x9F)) << grey.x() << "," << grey.y();
  // Counts opaque dark pixels to prove that a letter was drawn, without depending on the font's
  // exact shape.
  int dark = 0;
  for (int y = 0; y < 44; ++y)
    for (int x = 0; x < 44; ++x)
      if (tile.pixelColor(x, y).red() < 0x50 && tile.pixelColor(x, y).alpha() == 255) ++dark;
  EXPECT_GT(dark, 40);

  // The empty name: the tile alone.
  const QImage plain = tileImage(MenuEnhancer::GetIcon(QString()));
  // With no letter, the centre shows the background, and the picture must differ from the lettered
  // tile.
  EXPECT_EQ(plain.pixelColor(22, 22), QColor(0x9F, 0x9F, 0x9F));
  EXPECT_EQ(plain.pixelColor(0, 0).alpha(), 0);
  EXPECT_NE(plain, tile);

  // Drawn anew each time: separate pictures, same content.
  const QIcon again = MenuEnhancer::GetIcon(QStringLiteral("Picture"));
  // Different cache keys show that the second call made a new icon; the next line shows that it
  // looks the same.
  EXPECT_NE(again.cacheKey(), icon.cacheKey());
  EXPECT_EQ(tileImage(again), tile);
}

// The double-resolution tile is drawn when a display asks for it; it looks
// like the standard one at twice the pixels, by pixmap and by painting alike.
TEST_F(MenuEnhancerTest, AFallbackTileGivesItsDoubleResolutionPictureOnRequest) {
  MenuEnhancer::Init(QString());
  const QIcon icon = MenuEnhancer::GetIcon(QStringLiteral("Picture"));
  // The size is in logical units: 44 at ratio 2.0 gives 88 pixels.
  const QPixmap large = icon.pixmap(QSize(MenuEnhancer::kIconSize, MenuEnhancer::kIconSize), 2.0);
  ASSERT_EQ(large.size(), QSize(88, 88));
  EXPECT_EQ(large.devicePixelRatio(), 2.0);
  const QImage tile = large.toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(tile.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(tile.pixelColor(87, 87).alpha(), 0);
  // The same three places as in the standard tile, with their coordinates doubled.
  for (QPoint grey : {QPoint(44, 6), QPoint(6, 44), QPoint(80, 80)})
    EXPECT_EQ(tile.pixelColor(grey), QColor(0x9F, 0x9F, 0x9F)) << grey.x() << "," << grey.y();
  int dark = 0;
  for (int y = 0; y < 88; ++y)
    for (int x = 0; x < 88; ++x)
      if (tile.pixelColor(x, y).red() < 0x50 && tile.pixelColor(x, y).alpha() == 255) ++dark;
  // Doubling both width and height makes four times the pixels, so the bound of 40 becomes 160.
  EXPECT_GT(dark, 160);

  QImage painted(88, 88, QImage::Format_ARGB32_Premultiplied);
  // At ratio 2.0 the 44-unit rectangle painted below covers all 88 pixels.
  painted.setDevicePixelRatio(2.0);
  // A new QImage has undefined contents, which would show through the transparent corners.
  painted.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is read.
    QPainter painter(&painted);
    MenuEnhancer::GetIcon(QStringLiteral("Picture"))
        .paint(&painter, QRect(0, 0, MenuEnhancer::kIconSize, MenuEnhancer::kIconSize));
  }
  // Images of different formats never compare equal, so the painted one is converted to the tile's
  // format first.
  EXPECT_EQ(painted.convertToFormat(QImage::Format_ARGB32), tile);
  // Both sizes are offered, although the large picture is drawn only on request.
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(44, 44), QSize(88, 88)}));
}

TEST_F(MenuEnhancerTest, TheShippedTableIsValid) {
  QFile file(QDir(QStringLiteral(KORVEL_TEST_RESOURCES)).filePath(QStringLiteral("menuNameIconMap.json")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The fixture's folder holds only red and blue, so the icons named in this table have to be
  // looked up in the test resources; missing ones would log errors.
  Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES));
  MenuEnhancer::Init(QString::fromUtf8(file.readAll()));
  // An empty log means that the table was accepted and no icon failed to load.
  EXPECT_TRUE(log.lines.isEmpty());
}
}  // namespace
