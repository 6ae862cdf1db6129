#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <memory>

#include "app/App.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "core/WindowMenuManager.h"

// What the window tests share: a Window menu to register in, activation as
// the window system does it, and the geometry and text of a control as the
// layout tables give them.
namespace windowtest {

inline void activate(QWidget* window) {
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// A control's rectangle in the coordinates of `in` (the window's content, or a page).
inline QRect placeIn(const QWidget* control, const QWidget* in) {
  return QRect(control->mapTo(in, QPoint(0, 0)), control->size());
}

inline QString textOf(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* field = qobject_cast<const QLineEdit*>(control)) return field->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return QString();
}

// One row of a layout table.
struct Placed {
  const char* name;
  const QWidget* control;
  QRect at;
  QString text;
};

inline void expectLayout(const std::vector<Placed>& rows, const QWidget* in) {
  for (const Placed& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.control, nullptr);
    EXPECT_EQ(placeIn(row.control, in), row.at);
    EXPECT_EQ(textOf(row.control), row.text);
  }
}

// A Window menu as the menu bar makes it, and the program running (not quitting).
class WindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowMenuManager::Init(&windowMenu);
    // The menu bar binds the application's commands as it is made.
    MainMenu::instance();
  }
  void TearDown() override {
    resume();
    WindowMenuManager::Init(nullptr);
    QApplication::setActiveWindow(nullptr);
  }

  static bool listed(const QWidget* window) { return WindowMenuManager::HasMenuItem(window); }

  // From now on the program is quitting, as its quit command makes it.
  void quit() {
    quittingWindow = std::make_unique<MainWindow>();
    quittingWindow->appQuitting = true;
    theApp()->mainWin = quittingWindow.get();
  }
  // The program runs on.
  void resume() {
    if (!quittingWindow) return;
    if (theApp()->mainWin == quittingWindow.get()) theApp()->mainWin = nullptr;
    // The main window took the Window menu of its own bar with it.
    quittingWindow.reset();
    WindowMenuManager::Init(&windowMenu);
  }

  QMenu windowMenu;
  std::unique_ptr<MainWindow> quittingWindow;
};

}  // namespace windowtest
