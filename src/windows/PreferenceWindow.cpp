#include "PreferenceWindow.h"

#include <QCloseEvent>

#include "app/MainMenu.h"

PreferenceWindow::PreferenceWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("Settings"));
  MainMenu::AddMenuHandler(this, QStringLiteral("CloseWindow"), [this] {
    close();
    return false;
  });
}

void PreferenceWindow::closeEvent(QCloseEvent* event) {
  // The same window, with its state, comes back on the next Preferences command.
  hide();
  event->ignore();
}
