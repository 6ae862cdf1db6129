/*
 * Passes presses and releases to the panel, which remembers the pressed row and selects on
 * release. The mouse handlers leave out the base class, so Qt's own selection on press and drag
 * does not run; selectionCommand governs the selection changes Qt still makes itself, such as
 * those from the keyboard.
 */
#include "MenuListBoxView.h"

#include <QMouseEvent>

#include "MenuContainer.h"

MenuListBoxView::MenuListBoxView(MenuContainer* panel) : QListWidget(panel), panel(panel) {
  setObjectName(QStringLiteral("MenuListBox"));
  // Without a frame the viewport is as wide as the list until a scroll bar takes space, the test
  // the panel uses for its divider.
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setDragEnabled(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  setAttribute(Qt::WA_MacShowFocusRect, false);
}

void MenuListBoxView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  panel->MenuListBox_MouseDown(point.x(), point.y());
  event->accept();
}

// Qt sends the second press of a double click as this event, so it must update the remembered row
// too.
void MenuListBoxView::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void MenuListBoxView::mouseMoveEvent(QMouseEvent* event) {
  // Dragging over the rows selects nothing; the release decides.
  event->accept();
}

void MenuListBoxView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  panel->MenuListBox_MouseUp(point.x(), point.y());
  event->accept();
}

QItemSelectionModel::SelectionFlags MenuListBoxView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const {
  QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
  // Toggling the selected row becomes no change; toggling another row selects it alone.
  if (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) {
    if (selectionModel() && selectionModel()->isSelected(index)) return QItemSelectionModel::NoUpdate;
    command &= ~(QItemSelectionModel::Deselect | QItemSelectionModel::Toggle);
    command |= QItemSelectionModel::ClearAndSelect;
  }
  return command;
}
