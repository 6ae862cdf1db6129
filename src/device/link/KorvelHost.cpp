#include "KorvelHost.h"

namespace {
KorvelHost* installedHost = nullptr;

KorvelHost& defaultHost() {
  static KorvelHost host;
  return host;
}
}  // namespace

KorvelHost& Host() { return installedHost ? *installedHost : defaultHost(); }

void SetKorvelHost(KorvelHost* host) { installedHost = host; }
