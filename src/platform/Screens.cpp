#include "Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Screens {
namespace {
std::optional<QVector<Screen>>& fake() {
  static std::optional<QVector<Screen>> screens;
  return screens;
}

// A screen's virtual desktop: the screens that share its coordinates, named
// by the first of them.
QScreen* desktopOf(QScreen* screen) { return screen->virtualSiblings().value(0, screen); }

QRect desktopBox(const QScreen* screen) {
  QRect box;
  for (const QScreen* sibling : screen->virtualSiblings()) box |= sibling->geometry();
  return box;
}
}  // namespace

QVector<Screen> list() {
  if (fake()) return *fake();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return {};
  QList<QScreen*> ordered = QGuiApplication::screens();
  ordered.removeAll(primary);
  ordered.prepend(primary);

  // Screens of another X screen (separate virtual desktops, as a server with
  // several screens and no shared desktop gives them) each start at their
  // own origin. Each such desktop is laid to the right of those before it,
  // so that every screen has a place of its own on the one desktop that the
  // screen helpers draw and hit-test.
  const QScreen* mainDesktop = desktopOf(primary);
  QList<const QScreen*> desktops;
  QList<QPoint> shifts;
  int nextLeft = desktopBox(primary).right() + 1;
  QVector<Screen> screens;
  for (QScreen* screen : ordered) {
    const QScreen* desktop = desktopOf(screen);
    qsizetype known = desktops.indexOf(desktop);
    if (known < 0) {
      QPoint shift;
      if (desktop != mainDesktop) {
        const QRect box = desktopBox(screen);
        shift = QPoint(nextLeft - box.left(), 0);
        nextLeft += box.width();
      }
      desktops.append(desktop);
      shifts.append(shift);
      known = desktops.size() - 1;
    }
    screens.append({screen->geometry().translated(shifts[known]), screen->availableGeometry().translated(shifts[known])});
  }
  return screens;
}

void setFake(std::optional<QVector<Screen>> screens) { fake() = std::move(screens); }
bool isFake() { return fake().has_value(); }

void settleUnparented(QWidget* widget) {
  if (widget->parentWidget()) return;
  if (QScreen* screen = QGuiApplication::primaryScreen()) widget->setScreen(screen);
}
}  // namespace Screens
