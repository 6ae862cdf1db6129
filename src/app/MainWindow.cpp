#include "MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Korvel Control"));
  setMinimumSize(kWidth, kMinHeight);
  setMaximumSize(kWidth, kMaxHeight);
  resize(kWidth, kMinHeight);
  setCentralWidget(new QWidget(this));
}

void MainWindow::UpdateKVList() {}
void MainWindow::UpdateKVListItem(const std::shared_ptr<Korvel>&) {}
void MainWindow::RemoveKVListItem(const std::shared_ptr<Korvel>&) {}
void MainWindow::EnableToolItem(const QString&, bool) {}
void MainWindow::DeleteAllRows() {}
