/*
 * Keeps the installed host pointer behind Host(), which builds a default on first use while none
 * is set.
 */
#include "KorvelHost.h"

#include <utility>

namespace {
KorvelHost* installedHost = nullptr;

KorvelHost& defaultHost() {
  static KorvelHost host;
  return host;
}
}  // namespace

KorvelHost& Host() { return installedHost ? *installedHost : defaultHost(); }

KorvelHost* SetKorvelHost(KorvelHost* host) { return std::exchange(installedHost, host); }
