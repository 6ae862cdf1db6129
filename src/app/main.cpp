#include "App.h"

int main(int argc, char** argv) {
  App app(argc, argv);
  if (!app.Event_Open()) return 0;
  return app.exec();
}
