// The idle floor: a bare Qt program with one precise 2 ms timer whose slot
// does nothing, run the same way as the real program (same platform plugin).
//   korvel-bench-bare-timer [SECONDS [PERIOD_MS]]
// PERIOD_MS sets another period (Framepicker's floor is a bare 25 ms timer).
// With SECONDS it ends after that long and prints the ticks it got and the
// milliseconds it ran, which shows how many ticks the machine's load lets a
// 2 ms timer lose.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  long long ticks = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setInterval(argc > 2 ? std::atoi(argv[2]) : 2);
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  QElapsedTimer clock;
  clock.start();
  timer.start();
  if (argc > 1) {
    QTimer::singleShot(static_cast<int>(std::atof(argv[1]) * 1000), &app, [&] {
      std::printf("%lld %lld\n", ticks, static_cast<long long>(clock.elapsed()));
      std::fflush(stdout);
      app.quit();
    });
  }
  return app.exec();
}
