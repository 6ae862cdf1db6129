// The device list: the natural-order comparison, sorting, keeping the rows in
// step with the registry, selection, and the four row forms as painted.
#include <QImage>
#include <QPainter>

#include "support/LogCapture.h"
#include "MainWindowFixture.h"
#include "core/HalvCore.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"

namespace {

// Drops the top byte: an RGB32 pixel reads as 0xFFRRGGBB, so without the mask it would not equal a
// plain 0xRRGGBB constant.
QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Calls the list's two paint handlers directly, background first because the text goes on top of
// it. The image starts white, so a pixel that neither handler touches reads 0xFFFFFF.
QImage paintRow(KVListBox* list, int row) {
  QImage image(list->width(), KVListBox::kRowHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter g(&image);
  list->KVListBox_CellBackgroundPaint(g, row, 0);
  list->KVListBox_CellTextPaint(g, row, 0, 0, 0);
  return image;
}

// Counts pixels of the row's ink in a rectangle (anti-aliased edges aside).
int inkPixels(const QImage& image, const QRect& area, QRgb ink) {
  int n = 0;
  // QRect's right() and bottom() are the last pixels inside the rectangle, hence <=. QRect(50, 0,
  // 150, 52) covers x 50 to 199 and y 0 to 51.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += pixel(image, x, y) == ink;
  return n;
}

}  // namespace

// Runs of digits compare as numbers, so "Unit 2" goes before "Unit 10", and "Studio 2.5" before
// "Studio 2.10" because 5 is less than 10. A digit goes before a letter, case is ignored, and a
// text that is the start of another goes first. A pair that differs only in leading zeros answers
// 1 whichever way round it is asked, so a caller cannot take swapped arguments to give the
// opposite sign.
TEST(KVListBoxCompare, NaturalOrderTable) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"Unit 2", "Unit 10", -1},  {"Unit 10", "Unit 2", 1},    {"2X", "X2", -1},
      {"X2", "2X", 1},            {"unit 5", "UNIT 5", 0},     {"apple", "Banana", -1},
      {"Banana", "apple", 1},     {"Unit 01", "Unit 1", 1},    {"Unit 1", "Unit 01", 1},
      {"Unit", "Unit 2", -1},     {"Unit 2", "Unit", 1},       {"A 1 b", "A 1 c", -1},
      {"Rack 3 B", "Rack 3", 1},  {"", "A", -1},               {"", "", 0},
      {"10", "9", 1},             {"Studio 2.5", "Studio 2.10", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KVListBox::CompareSortTexts(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// The two keys pull in opposite directions: Alpha is first by name, but its KV-10 comes after KV-9
// because 10 is greater than 9. The sign of each answer therefore shows which text was compared.
TEST(KVListBoxCompare, SimulatedDevicesSortAfterRealOnesAndSortOrderPicksTheText) {
  Korvel zeta, alpha;
  zeta.name = "Zeta";
  zeta.modelNumber = "KV-9";
  alpha.name = "Alpha";
  alpha.modelNumber = "KV-10";
  alpha.simulated = true;
  // By name alone this would be -1; the simulated flag on Alpha turns it round.
  EXPECT_EQ(KVListBox::CompareKorvels(alpha, zeta, 0), 1);
  EXPECT_EQ(KVListBox::CompareKorvels(zeta, alpha, 0), -1);
  alpha.simulated = false;
  EXPECT_EQ(KVListBox::CompareKorvels(alpha, zeta, 0), -1);
  // Order 1: by model number; 0 and 2: by name.
  EXPECT_EQ(KVListBox::CompareKorvels(alpha, zeta, 1), 1);
  EXPECT_EQ(KVListBox::CompareKorvels(alpha, zeta, 2), -1);
  EXPECT_EQ(KVListBox::SortText(zeta, 1), "KV-9");
  zeta.simulated = true;
  // A simulated device sorts last because its sort text is its name behind a run of Z's, not
  // because of a separate rule in the comparison.
  EXPECT_EQ(KVListBox::SortText(zeta, 0), "ZZZZZZZZZZeta");
}

TEST_F(MainWindowTest, CompareRowsDeclinesOrphanAndUntaggedRowsAndReadsTheSortOrder) {
  // By name Alpha goes first, by model number Beta.
  addDevice("Alpha", DeviceKind::Real, "KV-10");
  addDevice("Beta", DeviceKind::Real, "KV-9");
  window->UpdateKVList();
  // These two rows are added after the update, since UpdateKVList() takes out rows whose device is
  // not in the registry. They become rows 2 and 3.
  list->AddRow(QString());
  list->AddRow("no-such-device");
  // No comparison gives 99, so the first check below also proves that the handler wrote its
  // result.
  int result = 99;
  EXPECT_TRUE(list->KVListBox_CompareRows(0, 1, 0, result));
  EXPECT_EQ(result, -1);  // Alpha before Beta
  PrefManager::SetPref("KVListSortOrder", "1");
  EXPECT_TRUE(list->KVListBox_CompareRows(0, 1, 0, result));
  EXPECT_EQ(result, 1);
  PrefManager::SetPref("KVListSortOrder", "0");
  // Row 2 has no tag and row 3 a tag that no device has. Each is tried against real rows, and row
  // 2 against row 3, on either side: one row without a device is enough for the handler to return
  // false.
  for (int other : {0, 1, 3}) {
    EXPECT_FALSE(list->KVListBox_CompareRows(2, other, 0, result)) << other;
    EXPECT_FALSE(list->KVListBox_CompareRows(other, 2, 0, result)) << other;
  }
  EXPECT_FALSE(list->KVListBox_CompareRows(3, 0, 0, result));
}

// The devices are added in an order that is wrong for the list, so the expected rows can only come
// from sorting: 2 before 10 as numbers, then the simulated Alpha, although its plain name would
// come first. With more than one device nothing is chosen for the user.
TEST_F(MainWindowTest, UpdateKVListListsSortsAndLeavesTheSelectionAloneForSeveralDevices) {
  const auto u10 = addDevice("Unit 10");
  const auto sim = addDevice("Alpha", DeviceKind::Simulated);
  const auto u2 = addDevice("Unit 2");
  window->UpdateKVList();
  ASSERT_EQ(list->RowCount(), 3);
  EXPECT_EQ(list->RowTag(0), u2->id());
  EXPECT_EQ(list->RowTag(1), u10->id());
  EXPECT_EQ(list->RowTag(2), sim->id());
  EXPECT_EQ(list->ListIndex(), -1);
  EXPECT_EQ(app->selectedKV(), nullptr);
  // Again: no row is added twice.
  window->UpdateKVList();
  EXPECT_EQ(list->RowCount(), 3);
}

// A lone device is selected without a click, in the list and in the application alike. Tests that
// need an unselected row therefore add a second device.
TEST_F(MainWindowTest, UpdateKVListSelectsTheOnlyDevice) {
  const auto kv = addDevice("Unit A");
  window->UpdateKVList();
  EXPECT_EQ(list->ListIndex(), 0);
  EXPECT_EQ(app->selectedKV(), kv);
}

TEST_F(MainWindowTest, UpdateKVListRemovesOrphanRowsWithALogLine) {
  addDevice("Unit 1");
  addDevice("Unit 2");
  const auto gone = addDevice("Unit 3");
  window->UpdateKVList();
  ASSERT_EQ(list->RowTag(2), gone->id());
  // Taking the device straight out of the registry, without Close(), leaves its row behind; that
  // is what makes the row an orphan.
  app->connectedKorvels.removeAll(gone);
  // The orphan paints blank.
  const QImage blank = paintRow(list, 2);
  EXPECT_EQ(inkPixels(blank, QRect(50, 0, 150, 52), 0x000000), 0);
  LogCapture log;
  window->UpdateKVList();
  // The 2 in the log line is the index of the removed row, not a count: one row goes, and the list
  // shrinks from three to two.
  EXPECT_TRUE(log.contains("INFO: UpdateKVList(): removed 2")) << log.lines.join("\n").toStdString();
  EXPECT_EQ(list->RowCount(), 2);
}

// RemoveKVListItem() works on the list alone. The list's index falls to -1 while the application
// still holds the device, so a caller that drops a device for good must also go through the
// registry, as Close() does in the next test.
TEST_F(MainWindowTest, RemovingTheSelectedRowLeavesNoSelection) {
  const auto a = addDevice("Unit A");
  const auto b = addDevice("Unit B");
  select(b);
  ASSERT_EQ(app->selectedKV(), b);
  window->RemoveKVListItem(b);
  EXPECT_EQ(list->RowCount(), 1);
  EXPECT_EQ(list->ListIndex(), -1);
  EXPECT_EQ(app->selectedKV(), b) << "the registry changes the selection, not the list";
  window->RemoveKVListItem(b);  // no row: nothing
  EXPECT_EQ(list->RowCount(), 1);
}

// Close() removes the row and moves the selection too. With one device left the result is the same
// as UpdateKVList() gives for a lone device.
TEST_F(MainWindowTest, ClosingTheSelectedOfTwoDevicesSelectsTheOther) {
  const auto a = addDevice("Unit A");
  const auto b = addDevice("Unit B");
  select(a);
  a->Close(true);
  EXPECT_EQ(list->RowCount(), 1);
  EXPECT_EQ(list->RowTag(0), b->id());
  EXPECT_EQ(list->ListIndex(), 0);
  EXPECT_EQ(app->selectedKV(), b);
}

// The names are equal without case or differ only in leading zeros, where the comparison answers 1
// both ways, so they have no single correct order. The sort must still end and keep each row; the
// order among the real devices is left unchecked.
TEST_F(MainWindowTest, SortingManyRowsWithEqualAndLeadingZeroKeysKeepsEveryRow) {
  QSet<QString> ids;
  const char* names[] = {"Unit 1", "Unit 01", "Unit 001", "unit 1", "UNIT 1", "Unit 1"};
  for (int i = 0; i < 240; ++i) {
    // Every fifth device is simulated, which makes 48 of the 240.
    const auto kv = addDevice(names[i % 6], i % 5 == 0 ? DeviceKind::Simulated : DeviceKind::Real);
    ids.insert(kv->id());
  }
  window->UpdateKVList();
  // The second pass sorts a list that is already filled and must neither add nor lose a row.
  window->UpdateKVList();
  ASSERT_EQ(list->RowCount(), 240);
  QSet<QString> listed;
  bool simulatedSeen = false;
  for (int row = 0; row < list->RowCount(); ++row) {
    listed.insert(list->RowTag(row));
    const bool simulated = app->GetKVByID(list->RowTag(row))->simulated;
    EXPECT_FALSE(simulatedSeen && !simulated) << "real device after a simulated one at row " << row;
    simulatedSeen = simulatedSeen || simulated;
  }
  // The row count alone would miss a row listed twice in place of another; then an id would be
  // absent from this set.
  EXPECT_EQ(listed, ids);
}

TEST_F(MainWindowTest, SortKeepsTheSelectionWithItsDevice) {
  const auto b = addDevice("Unit B");
  const auto a = addDevice("Unit A");
  select(b);
  ASSERT_EQ(list->RowTag(list->ListIndex()), b->id());
  // A digit goes before a letter, so "Unit 0" passes "Unit A". The selection has to follow the
  // row's tag, because the row number it had now belongs to the other device.
  b->name = "Unit 0";  // now sorts first
  window->UpdateKVList();
  EXPECT_EQ(list->RowTag(0), b->id());
  EXPECT_EQ(list->ListIndex(), 0);
  EXPECT_EQ(app->selectedKV(), b);
}

TEST_F(MainWindowTest, ClickSelectsARowAndEmptySpaceKeepsTheSelection) {
  showActive();
  const auto a = addDevice("Unit A");
  const auto b = addDevice("Unit B");
  window->UpdateKVList();
  // Rows are 52 pixels high, so y 72 is 20 pixels into the second row. Two rows end at 104, which
  // puts the click at y 400 below in empty space.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 52 + 20));
  EXPECT_EQ(app->selectedKV(), b);
  EXPECT_EQ(list->ListIndex(), 1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 400));
  EXPECT_EQ(list->ListIndex(), 1);
  // A Ctrl-click on the selected row does not toggle it off.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(100, 52 + 20));
  EXPECT_EQ(list->ListIndex(), 1);
  // A right-click on another row does not select it.
  list->constructContextualMenu = nullptr;
  QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(100, 20));
  EXPECT_EQ(list->ListIndex(), 1);
  // Arrow keys move the selection like a click.
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(app->selectedKV(), a);
}

// The cases show which state wins. The bootloader flag beats an interface status of 1, which by
// itself means Ready; a simulated or in-kernel device is Ready even at status 0. Only when none of
// these holds does bootProgress decide: 0 gives Starting, -1 gives Discovering.
TEST(KVListBoxForms, FormFollowsTheDeviceState) {
  struct Case {
    bool kboot, inKernel, simulated;
    qint64 interfaceStatus, bootProgress;
    KVListBox::RowForm form;
  };
  using F = KVListBox::RowForm;
  const Case cases[] = {
      {true, false, false, 1, 0, F::Bootloader},    {false, false, false, 1, -1, F::Ready},
      {false, false, true, 0, -1, F::Ready},        {false, true, false, 0, -1, F::Ready},
      {false, false, false, 3, -1, F::Ready},       {false, false, false, 0, 0, F::Starting},
      {false, false, false, 0, -1, F::Discovering},
  };
  for (const Case& c : cases) {
    Korvel kv;
    kv.kboot = c.kboot;
    kv.inKernel = c.inKernel;
    kv.simulated = c.simulated;
    kv.interfaceStatus = c.interfaceStatus;
    kv.bootProgress = c.bootProgress;
    EXPECT_EQ(KVListBox::Form(kv), c.form);
  }
}

// The bar fills in stages: nothing until all counted menus are there, then 20 pixels, then a share
// of the rest for each complete control. A control is complete once it has a name and as many
// listed values as its count says. The full width is the column less 86: 252 gives 166 and 236
// gives 150.
TEST(KVListBoxForms, ProgressFillTable) {
  const auto control = [](const QString& name, int listCount, int listed) {
    auto c = std::make_shared<KVControl>();
    c->controlName = name;
    c->controlValueListCount = listCount;
    for (int i = 0; i < listed; ++i) c->controlValueList.append(QString::number(i));
    return c;
  };
  Korvel kv;
  EXPECT_EQ(KVListBox::ProgressFill(kv, 252), 0);  // no menu count yet
  kv.menuCount = 2;
  kv.KVMenus.push_back(std::make_shared<KVMenu>(nullptr));
  kv.KVControls[1] = control("Gain", 0, 0);
  EXPECT_EQ(KVListBox::ProgressFill(kv, 252), 0);  // menu headers still arriving
  kv.KVMenus.push_back(std::make_shared<KVMenu>(nullptr));
  kv.KVControls[1] = control("", 0, 0);
  // Neither control is complete: the first has no name, the second lists one value of three. The
  // keys 1 and 7 also show that the total is the number of controls, 2, not the highest key.
  kv.KVControls[7] = control("Input", 3, 1);
  EXPECT_EQ(KVListBox::ProgressFill(kv, 252), 20);  // all menus, no control complete
  kv.KVControls[1] = control("Gain", 0, 0);
  EXPECT_EQ(KVListBox::ProgressFill(kv, 252), 20 + 73);  // 20 + 146 * 1 / 2
  kv.KVControls[7] = control("Input", 3, 3);
  EXPECT_EQ(KVListBox::ProgressFill(kv, 252), 166);
  kv.cachedMenu = true;
  EXPECT_EQ(KVListBox::ProgressFill(kv, 252), 166);
  EXPECT_EQ(KVListBox::ProgressFill(kv, 236), 150);  // a scroll bar narrows the column
  Korvel cached;
  // A cached menu fills the bar at once, even with no menus or controls loaded.
  cached.cachedMenu = true;
  EXPECT_EQ(KVListBox::ProgressFill(cached, 252), 166);
}

// The mask removes the opaque alpha that rgb() returns. When the first argument is false, the
// second makes no difference in this table, and the third lightens the ink to 0x888888.
TEST(KVListBoxForms, InkColourTable) {
  EXPECT_EQ(KVListBox::InkColor(true, true, false).rgb() & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(KVListBox::InkColor(true, false, false).rgb() & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(KVListBox::InkColor(true, false, true).rgb() & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(KVListBox::InkColor(false, true, false).rgb() & 0xFFFFFF, 0x2B2B2Bu);
  EXPECT_EQ(KVListBox::InkColor(false, false, false).rgb() & 0xFFFFFF, 0x2B2B2Bu);
  EXPECT_EQ(KVListBox::InkColor(false, false, true).rgb() & 0xFFFFFF, 0x888888u);
}

TEST_F(MainWindowTest, RowsPaintTheirBackgroundDividerBadgeAndBar) {
  showActive();
  const auto ready = addDevice("Unit A");
  const auto sim = addDevice("Zim", DeviceKind::Simulated);
  const auto discovering = addDevice("Loading…");
  discovering->interfaceStatus = Korvel::kInterfaceNotBuilt;
  // The cached menu gives this row a full bar, so the positions of its ends are known.
  discovering->cachedMenu = true;
  select(ready);
  // The pixel positions below hold only at this column width; the divider, for one, is at its last
  // pixel, 251.
  ASSERT_EQ(list->ColumnWidth(), 252);
  const int readyRow = list->ListIndex();

  // Selected row of the active list: blue, with the divider at the right edge.
  const QImage selected = paintRow(list, readyRow);
  EXPECT_EQ(pixel(selected, 150, 2), KVListBox::kSelectedActive);
  EXPECT_EQ(pixel(selected, 251, 30), KVListBox::kDivider);
  EXPECT_GT(inkPixels(selected, QRect(57, 4, 150, 44), 0xFFFFFF), 20) << "white texts";

  // The simulated row: badge right edge at 48, below the icon's middle.
  int simRow = -1, discoveringRow = -1;
  for (int r = 0; r < list->RowCount(); ++r) {
    // The rows are looked up by tag, since sorting decides where each device ends up.
    if (list->RowTag(r) == sim->id()) simRow = r;
    if (list->RowTag(r) == discovering->id()) discoveringRow = r;
  }
  const QImage badge = paintRow(list, simRow);
  EXPECT_EQ(pixel(badge, 47, 37), KVListBox::kBadgeFill);
  EXPECT_NE(pixel(badge, 48, 37), KVListBox::kBadgeFill);
  EXPECT_EQ(pixel(badge, 150, 2), 0xFFFFFFu) << "an unselected row gets no fill";

  // The discovering row: bar outline 180 wide from x 58, fill 166 from x 60.
  const QImage bar = paintRow(list, discoveringRow);
  // The fill covers x 60 to 225, so 140 and 220 are inside it and 232 is in the white gap before
  // the outline. The outline's last column is 58 + 180 - 1 = 237.
  EXPECT_EQ(pixel(bar, 60 + 80, 33), 0x000000u);
  EXPECT_EQ(pixel(bar, 60 + 160, 33), 0x000000u);
  EXPECT_EQ(pixel(bar, 60 + 172, 33), 0xFFFFFFu) << "the fill ends at 226";
  EXPECT_LT(qGray(pixel(bar, 58 + 179, 33)), 0x40) << "the outline's right side";
  EXPECT_EQ(pixel(bar, 58 + 181, 33), 0xFFFFFFu) << "and nothing beyond it";

  // Inactive: grey selection.
  InputState::Fake fake;
  fake.frontmost = false;
  InputState::setFake(fake);
  // The same row is still selected; only the fill colour depends on the program being in front.
  EXPECT_EQ(pixel(paintRow(list, readyRow), 150, 2), KVListBox::kSelectedInactive);
}

TEST_F(MainWindowTest, DividerGoesWhileTheScrollBarShows) {
  showActive();
  for (int i = 0; i < 30; ++i) addDevice(QStringLiteral("Unit %1").arg(i));
  window->UpdateKVList();
  // Lets the layout take in the scroll bar before the column width is read.
  QApplication::processEvents();
  ASSERT_LT(list->ColumnWidth(), 252);
  // The image is as wide as the list, not the column, so x 251 can still be read after the column
  // has shrunk.
  const QImage row = paintRow(list, 0);
  EXPECT_NE(pixel(row, 251, 30), KVListBox::kDivider);
}

TEST_F(MainWindowTest, StartingFormMovesTheFilledDotOnEachPaint) {
  const auto starting = addDevice("Unit A");
  starting->interfaceStatus = Korvel::kInterfaceNotBuilt;
  starting->bootProgress = 0;
  // With only one device the update would select it; the second keeps the starting row unselected.
  addDevice("Unit B");
  window->UpdateKVList();
  const int row = list->RowTag(0) == starting->id() ? 0 : 1;
  // The position is shared by the whole class and moves on with each paint of a starting row, so
  // the test sets it first. Paint 3 must fill dot 3, which is sampled at 60 + 22 * 3 + 4 = 130.
  KVListBox::filledDot = 0;
  for (int paint = 0; paint < 8; ++paint) {
    const QImage image = paintRow(list, row);
    for (int dot = 0; dot < 8; ++dot) {
      // The inside of a dot is filled only at the filled position.
      const bool filled = pixel(image, 60 + 22 * dot + 4, 33) == 0x2B2B2B;
      EXPECT_EQ(filled, dot == paint) << "paint " << paint << " dot " << dot;
    }
  }
  EXPECT_EQ(KVListBox::filledDot, 0) << "back at the first dot after eight paints";
}
