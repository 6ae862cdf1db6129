#pragma once
#include <QRect>
#include <QVector>
#include <optional>

// The attached screens in desktop coordinates, screen 0 the main one. Tests
// install a fixed set (several screens, negative origins).
namespace Screens {
struct Screen {
  QRect full;       // the whole screen
  QRect available;  // without panels and docks
};

QVector<Screen> list();
void setFake(std::optional<QVector<Screen>> screens);
// True while a test's set stands in for the real screens.
bool isFake();
}  // namespace Screens
