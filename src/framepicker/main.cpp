#include <QTimer>

#include "framepicker/App.h"

int main(int argc, char** argv) {
  App app(argc, argv);
  // Start-up runs as the first event of the loop, as the framework's Open event would.
  QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
  return app.exec();
}
