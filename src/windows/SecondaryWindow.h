#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

// What the program's windows other than the main window have in common, so
// each window class only says where it differs:
// - Closing. A window that lives on (Lifetime::HiddenOnClose) is only hidden
//   when the user closes it, and leaves the Window menu; while the program
//   quits it closes like any window. A window closed for good
//   (Lifetime::ClosedForGood) is released once it has closed.
// - Menu commands. The menu bar hands an item to the front window's handler
//   first (MainMenu); AddMenuHandler binds one of this window's handlers.
// - The Window menu. A listed window (Listing::Listed) enters it each time it
//   becomes the active window; Window-menu calls before the menu exists are
//   skipped.
// - Events. Event_Activate, Event_CancelClose, Event_Close and
//   Event_MouseDown are the window's events, overridden where a window
//   handles them; the defaults do what the lifetime and listing say.
// - Layout. Positions and sizes in points are drawn one point to a pixel, and
//   font sizes in points become pixel sizes with them, so texts keep their
//   proportion to the controls laid out around them. KeepToEdges makes a
//   control keep its distance to window edges as the window is resized;
//   CentreOver and CentreOnMainScreen place the window.
class SecondaryWindow : public QWidget {
  Q_OBJECT
 public:
  enum class Lifetime { HiddenOnClose, ClosedForGood };
  enum class Listing { NotListed, Listed };

  SecondaryWindow(Lifetime lifetime, Listing listing, QWidget* parent = nullptr,
                  Qt::WindowFlags flags = Qt::Window);

  // Shows the window (a hidden one with everything it held) and makes it the
  // front window.
  void BringToFront();

  // True while the program ends: windows then close rather than hide.
  static bool ApplicationQuitting();

 protected:
  // Binds a menu-bar item (by name, e.g. "CloseWindow") to a handler of this
  // window; it answers the item while the window is in front, and its result
  // says whether the command was handled. The binding goes with the window.
  void AddMenuHandler(const QString& item, std::function<bool()> handler);

  // The window became the active window (after the listing's registration).
  virtual void Event_Activate() {}
  // The window is asked to close; true keeps it. The default hides a window
  // that lives on (and takes it out of the Window menu) unless the program
  // quits, and lets every other close go ahead.
  virtual bool Event_CancelClose(bool appQuitting);
  // The window has closed (the close was not cancelled).
  virtual void Event_Close() {}
  // A press on the window itself, outside its controls; true consumes it.
  virtual bool Event_MouseDown(const QPoint& position);

  // Leaves no control with the keyboard focus (no caret, no selection): the
  // window holds it itself, so activation hands it to no field either.
  void TakeFocusFromControls();

  void RegisterInWindowMenu();
  void LeaveWindowMenu();
  void HideAndLeaveWindowMenu();

  // The control keeps its distance to the given window edges from now on;
  // with both edges of a pair it grows with the window.
  void KeepToEdges(QWidget* control, Qt::Edges edges);
  void CentreOver(const QWidget* other);
  void CentreOnMainScreen();

  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  struct Anchor {
    QPointer<QWidget> control;
    QRect placed;  // as laid out, in a window of anchorBase's size
    Qt::Edges edges;
  };

  Lifetime lifetime;
  Listing listing;
  std::vector<Anchor> anchors;
  QSize anchorBase;
};
