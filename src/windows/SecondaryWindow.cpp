/*
 * Carries the shared behaviour of the secondary windows by turning Qt's events into the Event_
 * hooks. A close request goes to Event_CancelClose, which either hides the window and keeps it or
 * lets the close proceed to Event_Close. Activation enters a listed window in the Window menu, and
 * hiding on close takes it out again. Controls registered with KeepToEdges are placed anew at each
 * resize from their recorded geometry.
 */
#include "SecondaryWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>

#include "app/App.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "core/WindowMenuManager.h"
#include "platform/Screens.h"

SecondaryWindow::SecondaryWindow(Lifetime lifetime, Listing listing, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), lifetime(lifetime), listing(listing) {}

void SecondaryWindow::BringToFront() {
  show();
  raise();
  activateWindow();
}

// The main window's flag covers the part of quitting before Qt itself reports that it is closing
// down.
bool SecondaryWindow::ApplicationQuitting() {
  if (QCoreApplication::closingDown()) return true;
  const App* app = theApp();
  return app && app->mainWin && app->mainWin->appQuitting;
}

void SecondaryWindow::AddMenuHandler(const QString& item, std::function<bool()> handler) {
  MainMenu::AddMenuHandler(this, item, std::move(handler));
}

bool SecondaryWindow::Event_CancelClose(bool appQuitting) {
  if (lifetime == Lifetime::ClosedForGood || appQuitting) return false;
  HideAndLeaveWindowMenu();
  return true;
}

bool SecondaryWindow::Event_MouseDown(const QPoint&) { return false; }

void SecondaryWindow::TakeFocusFromControls() {
  if (QWidget* focused = focusWidget(); focused && focused != this) focused->clearFocus();
  setFocus(Qt::OtherFocusReason);
}

void SecondaryWindow::RegisterInWindowMenu() {
  // Until start-up has made the Window menu there is nothing to list in.
  if (WindowMenuManager::WindowsMenuStub()) WindowMenuManager::AddToWindowMenu(this);
}

void SecondaryWindow::LeaveWindowMenu() { WindowMenuManager::RemoveFromWindowMenu(this); }

void SecondaryWindow::HideAndLeaveWindowMenu() {
  hide();
  LeaveWindowMenu();
}

// The control's geometry is recorded at this call, so it must already be in its final place. The
// first call also fixes the base size for all later ones.
void SecondaryWindow::KeepToEdges(QWidget* control, Qt::Edges edges) {
  if (!control) return;
  // Distances are measured against the size the window has when its
  // controls are laid out, before any resize.
  if (anchors.empty()) anchorBase = size();
  anchors.push_back({control, control->geometry(), edges});
}

void SecondaryWindow::CentreOver(const QWidget* other) {
  if (!other) {
    CentreOnMainScreen();
    return;
  }
  const QRect over = other->frameGeometry();
  // Over a frame of 800 x 600 at (100, 100), whose centre is (499, 399), a 400 x 200 window moves
  // to (299, 299).
  move(over.center() - QPoint(width() / 2, height() / 2));
}

void SecondaryWindow::CentreOnMainScreen() {
  const QVector<Screens::Screen> screens = Screens::list();
  if (screens.isEmpty()) return;
  const QRect area = screens.first().available;
  move(area.center() - QPoint(width() / 2, height() / 2));
}

bool SecondaryWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::WindowActivate) {
    if (listing == Listing::Listed) RegisterInWindowMenu();
    Event_Activate();
  }
  return handled;
}

void SecondaryWindow::closeEvent(QCloseEvent* event) {
  if (Event_CancelClose(ApplicationQuitting())) {
    event->ignore();
    return;
  }
  event->accept();
  Event_Close();
  // A HiddenOnClose window that closes during quitting is not deleted here.
  if (lifetime == Lifetime::ClosedForGood) deleteLater();
}

// Each position is computed from the recorded one, so repeated resizes do not add up. If the base
// width is 400 and the window is now 460 wide, a control kept to the right edge moves 60 to the
// right, one kept to both sides becomes 60 wider, and one kept to the left stays.
void SecondaryWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int grownX = width() - anchorBase.width();
  const int grownY = height() - anchorBase.height();
  for (const Anchor& anchor : anchors) {
    // The pointer turns null when the control is destroyed; its entry is then passed over.
    if (!anchor.control) continue;
    QRect at = anchor.placed;
    const bool left = anchor.edges.testFlag(Qt::LeftEdge), right = anchor.edges.testFlag(Qt::RightEdge);
    const bool top = anchor.edges.testFlag(Qt::TopEdge), bottom = anchor.edges.testFlag(Qt::BottomEdge);
    if (left && right) at.setWidth(at.width() + grownX);
    else if (right) at.translate(grownX, 0);
    if (top && bottom) at.setHeight(at.height() + grownY);
    else if (bottom) at.translate(0, grownY);
    anchor.control->setGeometry(at);
  }
}

void SecondaryWindow::mousePressEvent(QMouseEvent* event) {
  if (Event_MouseDown(event->position().toPoint())) {
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}
