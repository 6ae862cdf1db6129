// Compiled into every program that links the application's libraries (see
// src/CMakeLists.txt): the device link then runs with the application's host
// from the start, whether or not the program makes the application object.
#include "app/AppKorvelHost.h"

namespace {
[[maybe_unused]] const bool installed = (AppKorvelHost::Install(), true);
}  // namespace
