#pragma once
#include <QString>

// The program's own update check against its appcast feed.
namespace UpdaterEngine {
// Remembers the feed and the program name; the check itself comes later.
void Init(const QString& feedAddress, const QString& programName);
void CheckForUpdates();
QString feedAddress();
}  // namespace UpdaterEngine
