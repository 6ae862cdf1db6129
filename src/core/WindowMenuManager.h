#pragma once
#include <QList>

class QMenu;
class QWidget;
class WindowMenuItem;

// Keeps the Window menu's list of windows: one WindowMenuItem per registered
// window, appended in the order the windows registered. A window is the same
// window when it is the same QWidget.
namespace WindowMenuManager {

// Hands over the Window menu (after its fixed items); starts an empty list.
void Init(QMenu* windowMenu);
QMenu* WindowsMenuStub();
const QList<WindowMenuItem*>& WindowMenuItems();

// Appends an item for the window unless it has one. Throws NilObjectException
// before Init or for no window.
void AddToWindowMenu(QWidget* window);
// Removes the window's item from the menu and the list; nothing when it has none.
void RemoveFromWindowMenu(QWidget* window);
// Index of the window's item, -1 when none.
qsizetype FindWindowIndex(const QWidget* window);
bool HasMenuItem(const QWidget* window);

}  // namespace WindowMenuManager
