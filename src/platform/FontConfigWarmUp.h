#pragma once
#include <thread>

// Reads the system's font configuration on a short-lived thread while the
// application object connects to the display. The first text the main window
// measures would otherwise read it on the main thread, some ten milliseconds
// of parsing before the window can be mapped. The thread runs nothing of the
// program and ends before start-up goes on; fontconfig takes the first
// configuration loaded, so the main thread finds it ready (or, if it asks
// before the thread is done, reads its own as it always did).
class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

  // Waits until the configuration is read; at once when it already is.
  void Finish();

 private:
  std::thread reader;
};
