/*
 * Measures a window's title bar from its Qt geometries, unless a set height replaces it.
 */
#include "WindowFrame.h"

#include <QWidget>

namespace WindowFrame {
namespace {
std::optional<int>& fakeHeight() {
  static std::optional<int> height;
  return height;
}
}  // namespace

int titleBarHeight(const QWidget* window) {
  if (fakeHeight()) return *fakeHeight();
  // Frame height 630 less content height 600 leaves 30; a bottom border of 2 makes 28.
  return window->frameGeometry().height() - window->geometry().height() -
         (window->frameGeometry().bottom() - window->geometry().bottom());
}

bool isMinimized(const QWidget* window) { return window->isMinimized(); }

void setFakeTitleBarHeight(std::optional<int> height) { fakeHeight() = height; }
}  // namespace WindowFrame
