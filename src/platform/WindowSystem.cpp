#include "WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QVector>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace WindowSystem {
namespace {
Fake& fake() {
  static Fake f;
  return f;
}

xcb_connection_t* connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The root windows of the X screens, in screen order.
QVector<xcb_window_t> roots(xcb_connection_t* c) {
  QVector<xcb_window_t> list;
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
    list.append(it.data->root);
  return list;
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  const xcb_window_t root = reply ? reply->root : XCB_NONE;
  std::free(reply);
  return root;
}

// The owners of the _NET_WM_CM_S<n> selections, one per X screen. The toolkit
// already asks the server for changes of those selections' owners (XFixes);
// a change of any selection's owner makes the kept answers stale.
class CompositorWatch : public QAbstractNativeEventFilter {
 public:
  explicit CompositorWatch(xcb_connection_t* c) : c(c) {
    const QVector<xcb_window_t> screens = roots(c);
    QVector<xcb_intern_atom_cookie_t> cookies;
    for (int n = 0; n < screens.size(); ++n) {
      const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(n);
      cookies.append(xcb_intern_atom(c, false, quint16(name.size()), name.constData()));
    }
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
      xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
      atoms.append(reply ? reply->atom : XCB_NONE);
      std::free(reply);
    }
    static const char kXFixes[] = "XFIXES";
    xcb_query_extension_reply_t* xfixes =
        xcb_query_extension_reply(c, xcb_query_extension(c, quint16(std::strlen(kXFixes)), kXFixes), nullptr);
    // XFixes' SelectionNotify is the extension's first event.
    if (xfixes && xfixes->present) selectionNotify = xfixes->first_event;
    std::free(xfixes);
    running = owners();
    if (selectionNotify) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~CompositorWatch() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool Running(int screen) {
    // Without the server's reports the answer is only as fresh as this question.
    if (!selectionNotify) running = owners();
    return running.value(screen, true);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != selectionNotify || recheckPending) return false;
    // Asked again once the event is handled, never from inside the toolkit's event handling.
    recheckPending = true;
    QMetaObject::invokeMethod(
        &notifier(),
        [this] {
          recheckPending = false;
          const QVector<bool> now = owners();
          if (now == running) return;
          running = now;
          emit notifier().compositorChanged();
        },
        Qt::QueuedConnection);
    return false;
  }

 private:
  QVector<bool> owners() const {
    QVector<xcb_get_selection_owner_cookie_t> cookies;
    for (const xcb_atom_t atom : atoms) cookies.append(xcb_get_selection_owner(c, atom));
    QVector<bool> owned;
    for (const xcb_get_selection_owner_cookie_t cookie : cookies) {
      xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
      // An unanswered question counts as composited: the window then stays as the toolkit made it.
      owned.append(!reply || reply->owner != XCB_NONE);
      std::free(reply);
    }
    return owned;
  }

  xcb_connection_t* const c;
  QVector<xcb_atom_t> atoms;
  QVector<bool> running;
  quint8 selectionNotify = 0;
  bool recheckPending = false;
};

CompositorWatch* watch(xcb_connection_t* c) {
  static CompositorWatch* kept = nullptr;
  if (!kept) kept = new CompositorWatch(c);
  return kept;
}
}  // namespace

Notifier& notifier() {
  static Notifier n;
  return n;
}

bool CompositorRunning(const QWidget* window) {
  if (fake().compositor) return *fake().compositor;
  xcb_connection_t* c = connection();
  if (!c || !window || !window->internalWinId()) return true;
  // The X screen of a native window never changes: moving the widget to
  // another X screen makes it a new native window.
  static WId lastWindow = 0;
  static int lastScreen = 0;
  const WId id = window->internalWinId();
  if (id != lastWindow) {
    lastScreen = int(roots(c).indexOf(rootOf(c, xcb_window_t(id))));
    lastWindow = id;
  }
  if (lastScreen < 0) return true;
  return watch(c)->Running(lastScreen);
}

void KeepInFront(QWidget* front, QWidget* behind) {
  if (fake().keptInFront) {
    fake().keptInFront(front, behind);
    return;
  }
  xcb_connection_t* c = connection();
  if (!c || !front || !behind) return;
  const auto frontId = xcb_window_t(front->winId());
  const auto behindId = xcb_window_t(behind->winId());
  const bool sameScreen = rootOf(c, frontId) == rootOf(c, behindId);
  // The layer: a window manager stacks a window of the always-on-top layer
  // above every ordinary window, whatever its transients. The toolkit tells
  // the manager of a change of a mapped window's state.
  if (QWindow* handle = front->windowHandle()) {
    Qt::WindowFlags flags = front->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, sameScreen);
    if (flags != front->windowFlags()) {
      front->overrideWindowFlags(flags);
      handle->setFlags(flags);
    }
  }
  if (sameScreen)
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, frontId, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &behindId);
  else
    xcb_delete_property(c, frontId, XCB_ATOM_WM_TRANSIENT_FOR);
  // Within the layer the window raised last is in front. Without a window
  // manager the raise is done as asked; with one, it is the manager's to do.
  if (sameScreen) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, frontId, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  }
  xcb_flush(c);
}

void setFake(const Fake& f) {
  const bool before = CompositorRunning(nullptr);
  fake() = f;
  if (CompositorRunning(nullptr) != before) emit notifier().compositorChanged();
}

void clearFake() { setFake(Fake{}); }
}  // namespace WindowSystem
