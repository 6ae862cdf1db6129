#include "WindowMenuItem.h"

#include <QApplication>

#include "platform/WindowFrame.h"

WindowMenuItem::WindowMenuItem(QWidget* window, QObject* parent)
    : QAction(window ? window->windowTitle() : QString(), parent), myWin(window) {
  setCheckable(true);
  connect(this, &QAction::triggered, this, &WindowMenuItem::Action);
}

void WindowMenuItem::Action() {
  if (!myWin) return;
  // A window with a Show of its own (the main window grows back to its
  // minimum size there) is shown through it.
  if (myWin->metaObject()->indexOfMethod("Show()") >= 0)
    QMetaObject::invokeMethod(myWin, "Show", Qt::DirectConnection);
  else
    myWin->show();
  if (myWin->isMinimized()) myWin->showNormal();
  myWin->raise();
  myWin->activateWindow();
}

void WindowMenuItem::EnableMenu() {
  if (!myWin) return;
  setEnabled(true);
  setText(myWin->windowTitle());
  setChecked(myWin == QApplication::activeWindow());
  // A window the user cannot see is never marked as the front one.
  if (WindowFrame::isMinimized(myWin) || !myWin->isVisible()) setChecked(false);
}
