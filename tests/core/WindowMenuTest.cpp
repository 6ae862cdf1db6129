/*
 * Drives the list of open windows at the end of a menu without showing the menu. Windows are
 * registered with WindowMenuManager, which adds an item for each to the menu given to Init;
 * emitting aboutToShow then refreshes titles, check marks and enabled state. The manager keeps its
 * menu between calls, so SetUp and TearDown must pair Init with a menu and Init with null.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <memory>

#include "core/Exceptions.h"
#include "core/WindowMenuItem.h"
#include "core/WindowMenuManager.h"

namespace {
// Starts with a menu that holds no window items and three hidden windows, titled "Window 0" to
// "Window 2". Each test registers the ones it needs.
class WindowMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed part of the Window menu, as the menu bar builds it.
    menu.addAction(QStringLiteral("Minimize"));
    // With the item above this makes two fixed entries, the number that windowItemTexts skips.
    menu.addSeparator();
    WindowMenuManager::Init(&menu);
    for (int i = 0; i < 3; ++i) {
      windows.push_back(std::make_unique<QWidget>());
      windows.back()->setWindowTitle(QStringLiteral("Window %1").arg(i));
    }
  }
  void TearDown() override {
    // The menu is a member of the fixture and dies after this, so the manager must let go of it
    // first.
    WindowMenuManager::Init(nullptr);
    QApplication::setActiveWindow(nullptr);
  }

  QWidget* win(int i) { return windows[i].get(); }
  // What the menu shows after its fixed items.
  QStringList windowItemTexts() const {
    QStringList texts;
    const QList<QAction*> actions = menu.actions();
    for (qsizetype i = 2; i < actions.size(); ++i) texts.append(actions[i]->text());
    return texts;
  }
  // The marks are brought up to date by aboutToShow, so the signal is sent first, as Qt does when
  // a menu opens. The result is in registration order.
  QList<bool> checks() {
    emit menu.aboutToShow();
    QList<bool> marks;
    for (WindowMenuItem* item : WindowMenuManager::WindowMenuItems()) marks.append(item->isChecked());
    return marks;
  }

  QMenu menu;
  // Declared after menu and so destroyed before it; a window that goes away can still have its
  // item taken out of a living menu.
  std::vector<std::unique_ptr<QWidget>> windows;
};

TEST_F(WindowMenuTest, RegisteringTwiceGivesOneItem) {
  WindowMenuManager::AddToWindowMenu(win(0));
  WindowMenuManager::AddToWindowMenu(win(0));
  EXPECT_EQ(WindowMenuManager::WindowMenuItems().size(), 1);
  EXPECT_EQ(windowItemTexts(), QStringList{QStringLiteral("Window 0")});
  EXPECT_TRUE(WindowMenuManager::HasMenuItem(win(0)));
  EXPECT_FALSE(WindowMenuManager::HasMenuItem(win(1)));
}

// Indexes count the remaining items, so removing the first moves window 2 from index 2 to 1. A
// window without an item has index -1.
TEST_F(WindowMenuTest, RemovingTheFirstOfThreeKeepsTheOrder) {
  for (int i = 0; i < 3; ++i) WindowMenuManager::AddToWindowMenu(win(i));
  WindowMenuManager::RemoveFromWindowMenu(win(0));
  EXPECT_EQ(windowItemTexts(), (QStringList{QStringLiteral("Window 1"), QStringLiteral("Window 2")}));
  EXPECT_EQ(WindowMenuManager::FindWindowIndex(win(2)), 1);
  EXPECT_EQ(WindowMenuManager::FindWindowIndex(win(0)), -1);
  // Twice, or for a window without an item: nothing.
  WindowMenuManager::RemoveFromWindowMenu(win(0));
  EXPECT_EQ(WindowMenuManager::WindowMenuItems().size(), 2);
  // Registering again puts the window at the end.
  WindowMenuManager::AddToWindowMenu(win(0));
  EXPECT_EQ(WindowMenuManager::FindWindowIndex(win(0)), 2);
}

// Being the active window is not enough: it must also be visible and not minimized. The three
// checks change one condition at a time.
TEST_F(WindowMenuTest, OnlyTheVisibleFrontWindowIsChecked) {
  for (int i = 0; i < 2; ++i) {
    WindowMenuManager::AddToWindowMenu(win(i));
    win(i)->show();
  }
  QApplication::setActiveWindow(win(1));
  EXPECT_EQ(checks(), (QList<bool>{false, true}));

  win(1)->setWindowState(Qt::WindowMinimized);
  EXPECT_EQ(checks(), (QList<bool>{false, false}));

  win(1)->setWindowState(Qt::WindowNoState);
  win(1)->hide();
  // Made active again after hiding, so that the missing mark comes from the hidden state and not
  // from a lost activation.
  QApplication::setActiveWindow(win(1));
  EXPECT_EQ(checks(), (QList<bool>{false, false}));
}

TEST_F(WindowMenuTest, MenuUpdateShowsTheCurrentTitle) {
  WindowMenuManager::AddToWindowMenu(win(0));
  win(0)->setWindowTitle(QStringLiteral("Renamed"));
  // Disabled by hand to show that the refresh enables the item again.
  WindowMenuManager::WindowMenuItems()[0]->setEnabled(false);
  emit menu.aboutToShow();
  EXPECT_EQ(windowItemTexts(), QStringList{QStringLiteral("Renamed")});
  EXPECT_TRUE(WindowMenuManager::WindowMenuItems()[0]->isEnabled());
}

TEST_F(WindowMenuTest, ChoosingTheItemShowsTheWindow) {
  WindowMenuManager::AddToWindowMenu(win(2));
  // Makes sure the window is hidden beforehand, or the check after trigger would prove nothing.
  ASSERT_FALSE(win(2)->isVisible());
  WindowMenuManager::WindowMenuItems()[0]->trigger();
  EXPECT_TRUE(win(2)->isVisible());
}

TEST_F(WindowMenuTest, ADestroyedWindowTakesItsItemAlong) {
  WindowMenuManager::AddToWindowMenu(win(0));
  WindowMenuManager::AddToWindowMenu(win(1));
  // Deletes the window but keeps its slot in the vector, so win(1) still means the second window.
  // RemoveFromWindowMenu is not called; destruction alone must remove the item and move the other
  // to index 0.
  windows[0].reset();
  EXPECT_EQ(windowItemTexts(), QStringList{QStringLiteral("Window 1")});
  EXPECT_EQ(WindowMenuManager::FindWindowIndex(win(1)), 0);
}

// Registering needs both a window and a menu, and a missing one raises NilObjectException. Looking
// up an index raises nothing, even for null and without a menu.
TEST_F(WindowMenuTest, NoMenuOrNoWindowRaises) {
  EXPECT_THROW(WindowMenuManager::AddToWindowMenu(nullptr), NilObjectException);
  WindowMenuManager::Init(nullptr);
  EXPECT_THROW(WindowMenuManager::AddToWindowMenu(win(0)), NilObjectException);
  // Nothing to compare with yet: no error.
  EXPECT_EQ(WindowMenuManager::FindWindowIndex(nullptr), -1);
}
}  // namespace
