#pragma once
#include <QObject>
#include <functional>
#include <optional>

class QWidget;

// What a window needs of the desktop beyond the toolkit, on X11: whether a
// compositing manager blends translucent windows with what lies below them,
// and the requests that keep one window in front of another. Without X11
// (the tests' offscreen platform) every window counts as composited and the
// stacking requests do nothing.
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

// Asks the window manager to keep `front` in front of `behind`: front joins
// the always-on-top layer, becomes behind's transient (a manager keeps a
// transient above the window it belongs to) and is raised; without a window
// manager the raise alone puts it in front. These are requests a manager may
// refuse (xfwm4 keeps an undecorated window that covers the screen above
// every always-on-top window), so a caller that must have `front` usable
// cannot rest on them. Call it after `behind` is mapped: a manager forgets
// the relation while `behind` is unmapped, and a newly mapped window lies
// above. Windows on different X screens get no relation (an old one, and the
// layer, are removed).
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
