#pragma once
#include <optional>

class QWidget;

// The part of a window's outer frame above its content (title bar), which Qt
// only knows once the window manager has decorated the window. Tests set it.
namespace WindowFrame {
int titleBarHeight(const QWidget* window);
bool isMinimized(const QWidget* window);
void setFakeTitleBarHeight(std::optional<int> height);
}  // namespace WindowFrame
