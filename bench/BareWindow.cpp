// The start-up and memory reference: a bare Qt Widgets program that shows one
// empty top-level window of the main window's size, on the same platform
// plugin as the real program, and waits.
//   korvel-bench-bare-window [TITLE]
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Bare Window"));
  window.resize(1000, 600);
  window.show();
  return app.exec();
}
