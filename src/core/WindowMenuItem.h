#pragma once
#include <QAction>
#include <QPointer>
#include <QWidget>

// The Window menu's item for one window: shows the window's title, brings the
// window to the front when chosen, and carries a check mark while the window
// is the front window.
class WindowMenuItem : public QAction {
  Q_OBJECT
 public:
  explicit WindowMenuItem(QWidget* window, QObject* parent = nullptr);

  // Cleared by Qt when the window is destroyed.
  QPointer<QWidget> myWin;

  // The user chose the item: show the window and bring it to the front.
  void Action();
  // The menu is about to show: refresh enabled state, text and check mark.
  void EnableMenu();
};
