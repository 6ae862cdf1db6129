#include "UpdaterEngine.h"

namespace UpdaterEngine {
namespace {
QString g_feed;
QString g_program;
}  // namespace

void Init(const QString& feed, const QString& programName) {
  g_feed = feed;
  g_program = programName;
}

void CheckForUpdates() {}

QString feedAddress() { return g_feed; }
}  // namespace UpdaterEngine
