#pragma once
#include <QListWidget>

class MenuContainer;

// The menu list of a device panel: owner-drawn rows that are selected when
// the mouse button is released, never by the press itself.
class MenuListBoxView : public QListWidget {
  Q_OBJECT
 public:
  explicit MenuListBoxView(MenuContainer* panel);

  static constexpr int kRowHeight = 52;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The user can change the selected row but never clear it.
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;

 private:
  MenuContainer* panel;
};
