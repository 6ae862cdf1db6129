/*
 * Looks up toolbar actions and answers questions about focus and screen geometry. Both screen
 * functions ask Screens::list() afresh, so an index from WhatScreen() refers to the list as it was
 * at that call.
 */
#include "HalvCoreGUI.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>

#include "Exceptions.h"
#include "platform/InputState.h"
#include "platform/Screens.h"

namespace HalvCoreGUI {

QAction* GetToolButton(const QToolBar* toolbar, const QString& name) {
  if (!toolbar) throw NilObjectException("GetToolButton: no toolbar");
  for (QAction* action : toolbar->actions()) {
    if (action->objectName().compare(name, Qt::CaseInsensitive) != 0) continue;
    // The first name match decides: a wrong kind throws instead of letting a later action of the
    // same name answer.
    if (action->isSeparator() || qobject_cast<QWidgetAction*>(action))
      throw TypeMismatchException("GetToolButton: " + name.toStdString() + " is not a button");
    return action;
  }
  return nullptr;
}

bool FrontmostZTR(const QCoreApplication* app) {
  if (!app) throw NilObjectException("FrontmostZTR: no application");
  return InputState::applicationIsFrontmost();
}

ScreenLayout GetScreenLayout() {
  // Starting from 0 keeps the origin inside the box: screens at x -1920 (width 1920) and 0 (width
  // 2560) give offsetX 1920 and totalWidth 4480.
  qint64 minLeft = 0, minTop = 0, maxRight = 0, maxBottom = 0;
  for (const Screens::Screen& screen : Screens::list()) {
    const QRect& r = screen.full;
    minLeft = std::min<qint64>(minLeft, r.x());
    minTop = std::min<qint64>(minTop, r.y());
    maxRight = std::max<qint64>(maxRight, qint64(r.x()) + r.width());
    maxBottom = std::max<qint64>(maxBottom, qint64(r.y()) + r.height());
  }
  // minLeft and minTop never exceed 0, so their magnitudes are the offsets.
  ScreenLayout layout;
  layout.offsetX = -minLeft;
  layout.offsetY = -minTop;
  layout.totalWidth = -minLeft + maxRight;
  layout.totalHeight = -minTop + maxBottom;
  return layout;
}

qint64 WhatScreen(qint64 x, qint64 y, bool useAvailable) {
  const QVector<Screens::Screen> screens = Screens::list();
  for (qint64 n = 0; n < screens.size(); ++n) {
    const QRect& r = useAvailable ? screens[n].available : screens[n].full;
    const qint64 left = r.x(), top = r.y();
    // With both edges included, neighbours starting at 0 and 1920 both hold x = 1920, and the one
    // listed first wins.
    if (left <= x && x <= left + r.width() && top <= y && y <= top + r.height()) return n;
  }
  return -1;
}

}  // namespace HalvCoreGUI
