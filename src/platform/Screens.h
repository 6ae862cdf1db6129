#pragma once
#include <QRect>
#include <QVector>
#include <optional>

class QWidget;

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
// For a widget made without a parent (a panel, page or control built before
// it is embedded): the main screen, to resolve fonts against until the
// widget is embedded. Without a screen of its own, every widget made inside
// it looks for the screen under its centre, walking the list of screens, each
// time it resolves a font.
void settleUnparented(QWidget* widget);
}  // namespace Screens
