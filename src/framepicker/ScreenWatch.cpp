/*
 * Caches the screen list so that it is read again only after a change. List() hooks up the
 * application's screen signals on first use, and each signal calls Forget(), which merely clears a
 * flag; the next List() then refills the cache.
 */
#include "ScreenWatch.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenWatch {
namespace {
struct Cache {
  QVector<Screens::Screen> screens;
  bool valid = false;
  bool watching = false;
};
Cache& cache() {
  static Cache c;
  return c;
}

void watchScreen(QScreen* screen) {
  QObject::connect(screen, &QScreen::geometryChanged, qApp, [] { Forget(); });
  QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, [] { Forget(); });
}

void watch() {
  // Connected once only. With no application object yet the flag stays false, so the next List()
  // tries again.
  if (cache().watching || !qApp) return;
  cache().watching = true;
  auto* app = static_cast<QGuiApplication*>(QCoreApplication::instance());
  QObject::connect(app, &QGuiApplication::screenAdded, app, [](QScreen* screen) {
    watchScreen(screen);
    Forget();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { Forget(); });
  QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { Forget(); });
  for (QScreen* screen : QGuiApplication::screens()) watchScreen(screen);
}
}  // namespace

const QVector<Screens::Screen>& List() {
  watch();
  Cache& c = cache();
  if (!c.valid) {
    c.screens = Screens::list();
    c.valid = true;
  }
  return c.screens;
}

QScreen* QtScreen(qint64 n) {
  if (Screens::isFake()) return nullptr;
  // The order of Screens::list(): the primary screen first, then the others.
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary || n < 0) return nullptr;
  if (n == 0) return primary;
  qint64 index = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen == primary) continue;
    // With screens A, B (primary) and C, n = 1 gives A and n = 2 gives C.
    if (++index == n) return screen;
  }
  return nullptr;
}

void Forget() { cache().valid = false; }
}  // namespace ScreenWatch
