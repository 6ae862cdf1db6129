// Framepicker's handling of the frames Korvel Control sends it: the bytes of
// the connection arrive in reads of any size, are cut into frames, and each
// frame is handled by its kind (the device's status drawn into the overlay
// and the control window, the screen and colour preferences, the quit).
// Input: the first byte sets the size of the reads, the rest is the stream.
#include <algorithm>

#include "FuzzSupport.h"
#include "framepicker/App.h"
#include "framepicker/KorvelIPC.h"
#include "framepicker/OutputControlWindowMac.h"

QApplication* KorvelFuzzMakeApplication(int& argc, char** argv) {
  auto* app = new App(argc, argv);
  app->aspect = -1;
  app->outputControlWin = new OutputControlWindowMac();
  return app;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  App* app = theApp();
  const size_t readSize = data[0] % 64 + 1;
  for (size_t at = 1; at < size; at += readSize) {
    const size_t count = std::min(readSize, size - at);
    KorvelIPC::ReceiveKVMsg(fuzz::bytes(data + at, count));
    if (app->quitRequested) break;
  }
  // Each input is a connection of its own.
  KorvelIPC::Close();
  app->quitRequested = false;
  app->outputScreen = 0;
  fuzz::settle();
  return 0;
}
