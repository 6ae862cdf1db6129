// The idle floor: a bare Qt program with one precise 2 ms timer whose slot
// does nothing, run the same way as the real program (same platform plugin).
#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(2);
  QObject::connect(&timer, &QTimer::timeout, [] {});
  timer.start();
  return app.exec();
}
