#pragma once
#include <QObject>
#include <functional>
#include <optional>

class QWidget;

// What a window needs of the desktop beyond the toolkit, on X11: whether a
// compositing manager blends translucent windows with what lies below them,
// and one window kept in front of another whatever the window manager does
// with always-on-top windows. Without X11 (the tests' offscreen platform)
// every window counts as composited and the stacking request does nothing.
namespace WindowSystem {

// Whether a compositing manager runs on the X screen that shows the window
// (its _NET_WM_CM_S<n> selection has an owner). The answer is kept until the
// X server reports a change of selection owner, so asking again costs no
// round trip. A window with no native window yet counts as composited: ask
// again once it has one.
bool CompositorRunning(const QWidget* window);

// Says when a compositing manager starts or stops on one of the X screens.
class Notifier : public QObject {
  Q_OBJECT
 signals:
  void compositorChanged();
};
Notifier& notifier();

// Asks the window manager to keep `front` in front of `behind`, by making it
// behind's transient. Every window manager keeps a transient above the window
// it belongs to, in that window's layer, also when a click raises that window.
// Call it after `behind` is mapped: a manager forgets the relation while
// `behind` is unmapped. Windows on different X screens get no relation (an
// old one is removed).
void KeepInFront(QWidget* front, QWidget* behind);

// Tests: a compositor present (or not) on every screen, announced through the
// notifier when that changes; nullopt asks the window system again. The
// stacking requests go to keptInFront instead of the window system.
struct Fake {
  std::optional<bool> compositor;
  std::function<void(QWidget* front, QWidget* behind)> keptInFront;
};
void setFake(const Fake& fake);
void clearFake();
}  // namespace WindowSystem
