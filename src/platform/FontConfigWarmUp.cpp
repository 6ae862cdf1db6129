#include "FontConfigWarmUp.h"

#include <dlfcn.h>

#include <system_error>

FontConfigWarmUp::FontConfigWarmUp() {
  // fontconfig comes with Qt's text rendering and is already mapped; looked
  // up rather than linked, so a Qt built without it just skips the warm-up.
  using InitFunction = int (*)();
  const auto init = reinterpret_cast<InitFunction>(dlsym(RTLD_DEFAULT, "FcInit"));
  if (!init) return;
  try {
    reader = std::thread([init] { init(); });
  } catch (const std::system_error&) {
    // No thread to be had: the main thread reads the configuration when it needs it.
  }
}

FontConfigWarmUp::~FontConfigWarmUp() { Finish(); }

void FontConfigWarmUp::Finish() {
  if (reader.joinable()) reader.join();
}
