#include "Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace Screens {
namespace {
std::optional<QVector<Screen>>& fake() {
  static std::optional<QVector<Screen>> screens;
  return screens;
}
}  // namespace

QVector<Screen> list() {
  if (fake()) return *fake();
  QVector<Screen> screens;
  const QList<QScreen*> all = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens.append({primary->geometry(), primary->availableGeometry()});
  for (QScreen* screen : all)
    if (screen != primary) screens.append({screen->geometry(), screen->availableGeometry()});
  return screens;
}

void setFake(std::optional<QVector<Screen>> screens) { fake() = std::move(screens); }
}  // namespace Screens
