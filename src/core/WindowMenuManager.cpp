/*
 * Keeps one menu item per listed window in a single shared state. Init supplies the menu and must
 * come before adding windows. Items are refreshed each time the menu is about to show, and leave
 * the list on request or when their window is destroyed.
 */
#include "WindowMenuManager.h"

#include <QMenu>
#include <QPointer>

#include "Exceptions.h"
#include "WindowMenuItem.h"

namespace WindowMenuManager {
namespace {
struct State {
  QPointer<QMenu> menu;
  QList<WindowMenuItem*> items;
  QList<QMetaObject::Connection> menuConnections;
};

State& state() {
  static State s;
  return s;
}

// A window is compared with the items only when there are items to compare.
void requireWindow(const QWidget* window) {
  if (!window && !state().items.isEmpty()) throw NilObjectException("Window menu: no window");
}

void refreshItems() {
  for (WindowMenuItem* item : state().items) item->EnableMenu();
}

void removeItemAt(qsizetype index) {
  State& s = state();
  // The item leaves the list and menu at once, but its deletion waits for the event loop, because
  // this can run inside a slot whose context is the item itself.
  WindowMenuItem* item = s.items.takeAt(index);
  if (s.menu) s.menu->removeAction(item);
  item->deleteLater();
}
}  // namespace

void Init(QMenu* windowMenu) {
  State& s = state();
  // Old connections go first; otherwise the former menu's destruction would empty the new menu's
  // list, and a repeated Init on one menu would refresh twice.
  for (const QMetaObject::Connection& connection : s.menuConnections)
    QObject::disconnect(connection);
  s.menuConnections.clear();
  s.menu = windowMenu;
  s.items.clear();
  if (windowMenu) {
    s.menuConnections.append(
        QObject::connect(windowMenu, &QMenu::aboutToShow, windowMenu, refreshItems));
    // The items belong to the menu; they go when it goes.
    s.menuConnections.append(
        QObject::connect(windowMenu, &QObject::destroyed, [] { state().items.clear(); }));
  }
}

QMenu* WindowsMenuStub() { return state().menu; }
const QList<WindowMenuItem*>& WindowMenuItems() { return state().items; }

void AddToWindowMenu(QWidget* window) {
  State& s = state();
  if (!s.menu) throw NilObjectException("AddToWindowMenu: no Window menu");
  // Checked here because the lookup below accepts a null window while the list is empty.
  if (!window) throw NilObjectException("AddToWindowMenu: no window");
  if (HasMenuItem(window)) return;
  auto* item = new WindowMenuItem(window, s.menu);
  s.menu->addAction(item);
  s.items.append(item);
  // A window that is destroyed while listed takes its item with it.
  QObject::connect(window, &QObject::destroyed, item, [item] {
    // Looks up the item, not the window, since myWin is already cleared when destroyed is emitted.
    // The index is -1 if the item was removed earlier or Init emptied the list.
    const qsizetype index = state().items.indexOf(item);
    if (index >= 0) removeItemAt(index);
  });
}

void RemoveFromWindowMenu(QWidget* window) {
  const qsizetype index = FindWindowIndex(window);
  // A window that isn't listed is ignored, so removing it twice is harmless.
  if (index < 0 || index >= state().items.size()) return;
  removeItemAt(index);
}

qsizetype FindWindowIndex(const QWidget* window) {
  requireWindow(window);
  const QList<WindowMenuItem*>& items = state().items;
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->myWin == window) return i;
  return -1;
}

bool HasMenuItem(const QWidget* window) { return FindWindowIndex(window) >= 0; }

}  // namespace WindowMenuManager
