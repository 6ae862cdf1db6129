/*
 * Maps between a widget's content geometry, which Qt stores, and the outer frame callers work
 * with. Getters compute from the current geometry and setters write a whole content rectangle
 * back, so nothing is cached and successive setters build on each other. The screen search works
 * on the content rectangle instead.
 */
#include "WindowExtensions.h"

#include <QWidget>
#include <algorithm>

#include "Exceptions.h"
#include "platform/Screens.h"
#include "platform/WindowFrame.h"

namespace WindowExtensions {
namespace {
const QWidget* require(const QWidget* window) {
  if (!window) throw NilObjectException("WindowExtensions: no window");
  return window;
}
// Title bar and toolbar: what the outer frame adds above the content.
qint64 frameExtra(const QWidget* window) { return WindowFrame::titleBarHeight(window); }

void setContent(QWidget* window, qint64 left, qint64 top, qint64 width, qint64 height) {
  window->setGeometry(int(left), int(top), int(width), int(height));
}
}  // namespace

qint64 TrueLeft(const QWidget* window) { return require(window)->geometry().x(); }
qint64 TrueWidth(const QWidget* window) { return require(window)->geometry().width(); }
qint64 TrueHeight(const QWidget* window) {
  return require(window)->geometry().height() + frameExtra(window);
}
qint64 TrueTop(const QWidget* window) {
  const QRect content = require(window)->geometry();
  // Content bottom minus outer height: content at y 128, 400 high, under a 28-pixel bar gives 528
  // - 428 = 100.
  return content.y() + content.height() - TrueHeight(window);
}

void SetTrueLeft(QWidget* window, qint64 left) {
  const QRect c = require(window)->geometry();
  setContent(window, left, c.y(), c.width(), c.height());
}
void SetTrueWidth(QWidget* window, qint64 width) {
  const QRect c = require(window)->geometry();
  setContent(window, c.x(), c.y(), width, c.height());
}
// The content's top edge stays put, so a new height moves the bottom edge. The bar is taken off
// first because the content receives only the rest.
void SetTrueHeight(QWidget* window, qint64 height) {
  const QRect c = require(window)->geometry();
  setContent(window, c.x(), c.y(), c.width(), height - frameExtra(window));
}
void SetTrueTop(QWidget* window, qint64 top) {
  const QRect c = require(window)->geometry();
  // Inverse of TrueTop: with a 28-pixel bar, top 100 puts the content at 128 and keeps its height,
  // so the window moves without resizing.
  setContent(window, c.x(), top + frameExtra(window), c.width(), c.height());
}

qint64 FindBestScreen(const QWidget* window) {
  const QRect content = require(window)->geometry();
  const QVector<Screens::Screen> screens = Screens::list();
  if (screens.size() == 1) return 0;
  const qint64 winLeft = content.x(), winTop = content.y();
  const qint64 winRight = winLeft + content.width();
  qint64 best = 0, bestOverlap = 0;
  // Downward with a strict comparison, so equal overlaps go to the higher index.
  for (qint64 n = screens.size() - 1; n >= 0; --n) {
    const QRect& s = screens[n].full;
    const qint64 screenTop = s.y(), screenLeft = s.x();
    if (!(screenTop <= winTop && winTop < screenTop + s.height())) continue;
    // Negative when the screen lies wholly beside the window, so it can't beat the initial 0. A
    // window from 1800 to 2200 overlaps a screen ending at 1920 by 120 and its right neighbour by
    // 280, so the neighbour wins.
    const qint64 overlap =
        std::min(screenLeft + s.width(), winRight) - std::max(screenLeft, winLeft);
    if (overlap > bestOverlap) {
      best = n;
      bestOverlap = overlap;
    }
  }
  return best;
}

}  // namespace WindowExtensions
