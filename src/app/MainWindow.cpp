#include "MainWindow.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("Korvel Control"));
  setMinimumSize(kWidth, kMinHeight);
  setMaximumSize(kWidth, kMaxHeight);
  resize(kWidth, kMinHeight);
  setCentralWidget(new QWidget(this));
}
