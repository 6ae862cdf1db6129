// The menu panel: its list rows, selection by mouse and by program, pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTest>

#include "DeviceFixture.h"
#include "platform/InputState.h"

namespace {

class MenuContainerTest : public DeviceFixture {
 protected:
  // Menus 0 to 4; the given one is unlisted.
  void buildFiveMenus(qint64 unlisted) {
    // An argument of -1 matches no menu, so all five are listed. The menus have no entries, since
    // these tests look at rows and pages only.
    for (int m = 0; m < 5; ++m)
      addMenu(QStringLiteral("Menu%1").arg(m), {}, m == unlisted ? KVMenu::kMenuDisplayUnlisted : 0);
    kv->BuildInterface();
  }

  QListWidget* list() const { return kv->menuContainer->MenuListBox(); }

  // Each row carries the number of its menu as user data. Row and menu number drift apart as soon
  // as an earlier menu is unlisted, so the tests compare these and not the row positions.
  std::vector<qint64> tags() const {
    std::vector<qint64> result;
    for (int row = 0; row < list()->count(); ++row) result.push_back(list()->item(row)->data(Qt::UserRole).toLongLong());
    return result;
  }

  // Where row r of the list is, for the mouse.
  QPoint rowPoint(int row) const { return QPoint(100, row * 52 + 26); }

  // An item view takes its mouse input on the viewport, so the points count from there. Rows are
  // 52 high and are hit in the middle: row 2 at y 130.
  void press(const QPoint& at) { QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, at); }
  void release(const QPoint& at) { QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, at); }
};

TEST_F(MenuContainerTest, PanelLayout) {
  MenuContainer* panel = kv->menuContainer;
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(panel->size(), QSize(830, 500));
  EXPECT_EQ(panel->MenuListBox()->geometry(), QRect(0, 0, 198, 500));
  EXPECT_EQ(panel->MenuTabPanel()->geometry(), QRect(218, 10, 602, 490));
  EXPECT_EQ(panel->MenuTabPanel()->count(), 0);
  EXPECT_EQ(panel->mouseDownRow, -1);

  // Embedded, the panel follows its window's height; the list with it, the pages not.
  QWidget window;
  window.resize(1000, 572);
  panel->EmbedWithin(&window, 252, 0, 830, 572);
  window.show();
  // The window grows by 128, from 572 to 700, and the panel has to take up exactly that while its
  // left edge and its width stay.
  window.resize(1000, 700);
  EXPECT_EQ(panel->geometry(), QRect(252, 0, 830, 700));
  EXPECT_EQ(panel->MenuListBox()->height(), 700);
  EXPECT_EQ(panel->MenuTabPanel()->geometry(), QRect(218, 10, 602, 490));
  EXPECT_TRUE(panel->isHidden());
  // The window is a local and deletes its children when the test ends. Without this the panel
  // would be deleted there and again in releaseDevice().
  panel->setParent(nullptr);
}

// With menu 2 unlisted the rows hold menus 0, 1, 3 and 4, so a click on row 2 has to select menu
// 3. The pages keep all five menus, which is why the page index equals the menu number and not the
// row.
TEST_F(MenuContainerTest, UnlistedMenusHaveAPageButNoRow) {
  buildFiveMenus(2);
  EXPECT_EQ(tags(), (std::vector<qint64>{0, 1, 3, 4}));
  EXPECT_EQ(pages()->count(), 5);
  EXPECT_EQ(kv->menuContainer->menuIcon.size(), 4u);
  EXPECT_TRUE(list()->selectedItems().isEmpty());

  press(rowPoint(2));
  release(rowPoint(2));
  EXPECT_EQ(kv->menuSelected, 3);
  EXPECT_EQ(pages()->currentIndex(), 3);
  EXPECT_EQ(pages()->currentWidget(), kv->KVMenus[3]->content->parentWidget());
}

// A name found as "short" in the map is shown as its "proper" text; a name the map lacks is shown
// as it is.
TEST_F(MenuContainerTest, RowsShowProperNamesFromTheMap) {
  MenuEnhancer::Init(QStringLiteral(R"([{"short":"Vid","proper":"Video","image":"none"}])"));
  addMenu(QStringLiteral("Vid"), {});
  addMenu(QStringLiteral("Xyz"), {});
  kv->BuildInterface();
  ASSERT_EQ(list()->count(), 2);
  EXPECT_EQ(list()->item(0)->text(), QStringLiteral("Video"));
  EXPECT_EQ(list()->item(1)->text(), QStringLiteral("Xyz"));
}

TEST_F(MenuContainerTest, SelectingARowSwitchesPagesAndRestartsTheReadBack) {
  buildFiveMenus(-1);
  kv->menuContainer->SelectMenu(1);
  EXPECT_EQ(kv->menuSelected, 1);
  EXPECT_EQ(pages()->currentIndex(), 1);

  // The 7 is only a mark: it would be set back to 0 if the selection restarted the read-back.
  kv->menuRefreshControlIndex = 7;
  kv->menuContainer->SelectMenu(1);  // already selected: nothing changes
  EXPECT_EQ(kv->menuRefreshControlIndex, 7);

  kv->menuContainer->SelectMenu(4);
  EXPECT_EQ(kv->menuSelected, 4);
  EXPECT_EQ(pages()->currentIndex(), 4);
  EXPECT_EQ(kv->menuRefreshControlIndex, 0);

  // Another mark, to show that a number outside 0 to 4 leaves both the selection and the read-back
  // alone.
  kv->menuRefreshControlIndex = 5;
  kv->menuContainer->SelectMenu(9);  // no such row
  kv->menuContainer->SelectMenu(-1);
  EXPECT_EQ(kv->menuSelected, 4);
  EXPECT_EQ(kv->menuRefreshControlIndex, 5);
}

TEST_F(MenuContainerTest, ReleaseDecidesTheRow) {
  buildFiveMenus(-1);
  struct Case {
    const char* name;
    QPoint pressAt;
    QPoint releaseAt;
    int expectedRow;
  };
  // The fifth row ends at y 260, so y 290 lies in the empty part of the list, still inside its
  // viewport.
  const QPoint belowRows(100, 5 * 52 + 30);
  // The cases run on one panel and build on each other. A release on a row picks that row, a
  // release below the rows falls back to the pressed one, and with neither on a row the selection
  // stays. So the last case expects 3, left by the case before it.
  const std::vector<Case> cases = {
      {"click", rowPoint(1), rowPoint(1), 1},
      {"pressed row, released below the rows", rowPoint(2), belowRows, 2},
      {"pressed on one row, released on another", rowPoint(1), rowPoint(3), 3},
      {"pressed and released below the rows", belowRows, belowRows, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    press(c.pressAt);
    release(c.releaseAt);
    EXPECT_EQ(list()->currentRow(), c.expectedRow);
    EXPECT_EQ(kv->menuSelected, c.expectedRow);
  }
  // A press alone selects nothing.
  press(rowPoint(0));
  // The press only notes its row in mouseDownRow; the current row is still the 3 of the last case
  // until the button is released.
  EXPECT_EQ(kv->menuContainer->mouseDownRow, 0);
  EXPECT_EQ(list()->currentRow(), 3);
  release(rowPoint(0));
  EXPECT_EQ(list()->currentRow(), 0);
}

// Menu 0 is unlisted from the start, so the rows hold menus 1 to 4. Once menu 3 goes too, the
// first row holds menu 1: the selected menu and the page become 1 while the row is 0.
TEST_F(MenuContainerTest, ShownMenuBecomingUnlistedSelectsTheFirstListed) {
  buildFiveMenus(0);
  kv->menuContainer->SelectMenu(3);
  kv->KVMenus[3]->menuDisplay = KVMenu::kMenuDisplayUnlisted;
  kv->menuContainer->UpdateDisplay();
  EXPECT_EQ(kv->menuSelected, 1);
  EXPECT_EQ(pages()->currentIndex(), 1);
  EXPECT_EQ(list()->currentRow(), 0);
}

// Refilling the list drops its selection, but the shown menu is still listed, so the page and
// menuSelected stay.
TEST_F(MenuContainerTest, AnotherMenuChangingKeepsThePage) {
  buildFiveMenus(-1);
  kv->menuContainer->SelectMenu(3);
  kv->KVMenus[1]->menuDisplay = KVMenu::kMenuDisplayUnlisted;
  kv->menuContainer->UpdateDisplay();
  EXPECT_TRUE(list()->selectedItems().isEmpty());
  EXPECT_EQ(pages()->currentIndex(), 3);
  EXPECT_EQ(kv->menuSelected, 3);
  // Selecting the number that is already in menuSelected still has to mark its row after a refill.
  // The rows now hold 0, 2, 3 and 4, so menu 3 sits in row 2 and is recognised by its user data.
  kv->menuContainer->SelectMenu(kv->menuSelected);
  ASSERT_EQ(list()->selectedItems().size(), 1);
  EXPECT_EQ(list()->selectedItems()[0]->data(Qt::UserRole).toLongLong(), 3);
}

// There is no listed menu to fall back to, so the page and the selected number stay on menu 2
// although the list is empty.
TEST_F(MenuContainerTest, EveryMenuUnlistedEmptiesTheList) {
  buildFiveMenus(-1);
  kv->menuContainer->SelectMenu(2);
  for (auto& menu : kv->KVMenus) menu->menuDisplay = KVMenu::kMenuDisplayUnlisted;
  kv->menuContainer->UpdateDisplay();
  EXPECT_EQ(list()->count(), 0);
  EXPECT_EQ(pages()->currentIndex(), 2);
  EXPECT_EQ(kv->menuSelected, 2);
}

TEST_F(MenuContainerTest, MenuSelectedOutsideTheMenusSkipsTheMenuSteps) {
  buildFiveMenus(-1);
  // The five menus are 0 to 4, so 5 is the first number past the end. The list is still refilled;
  // only the steps that need the selected menu are left out, and the number is not corrected.
  for (const qint64 outside : {5, 99, -1}) {
    kv->menuSelected = outside;
    kv->menuContainer->UpdateDisplay();
    EXPECT_EQ(list()->count(), 5);
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_EQ(kv->menuSelected, outside);
  }
  // A device without menus.
  auto empty = makeDevice();
  // Without menus even 0 lies outside. TearDown releases only kv, so this device is released here.
  empty->menuSelected = 0;
  empty->BuildInterface();
  EXPECT_EQ(empty->menuContainer->MenuListBox()->count(), 0);
  releaseDevice(empty);
}

// Row painting: the selected row's fill follows whether the program and the
// panel's window are in front; a divider runs down the list's right edge.
TEST_F(MenuContainerTest, SelectedRowLookFollowsTheFrontWindow) {
  buildFiveMenus(-1);
  QMainWindow window;
  window.resize(1000, 572);
  kv->menuContainer->EmbedWithin(&window, 0, 0, 830, 572);
  kv->menuContainer->show();
  window.show();
  kv->menuContainer->SelectMenu(1);

  // Samples a spot three pixels above the last line of the row, for row 1 at y 100. The mask drops
  // the alpha byte, so the value compares with the plain RGB constants.
  auto fillOfRow = [&](int row) { return list()->viewport()->grab().toImage().pixel(150, row * 52 + 48) & 0xFFFFFF; };

  InputState::Fake background;
  background.frontmost = false;
  InputState::setFake(background);
  EXPECT_EQ(fillOfRow(1), MenuContainer::kSelectedInactiveFill);

  // The active fill is checked with both conditions met: the program in front and the panel's
  // window active.
  InputState::Fake front;
  front.frontmost = true;
  InputState::setFake(front);
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(window.isActiveWindow());
  EXPECT_EQ(fillOfRow(1), MenuContainer::kSelectedActiveFill);

  const QImage image = list()->viewport()->grab().toImage();
  // The list is 198 wide, so x 197 is its last column. The two heights, 10 and 218, lie in the
  // first and the last row.
  EXPECT_EQ(image.pixel(197, 10) & 0xFFFFFF, MenuContainer::kDividerColour);
  EXPECT_EQ(image.pixel(197, 4 * 52 + 10) & 0xFFFFFF, MenuContainer::kDividerColour);
  EXPECT_NE(fillOfRow(0), MenuContainer::kSelectedActiveFill);
  // The fake state holds for the whole program and would reach later tests. The panel then leaves
  // the local window, which would delete it as a child.
  InputState::clearFake();
  kv->menuContainer->setParent(nullptr);
}

}  // namespace
