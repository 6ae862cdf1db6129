#include "device/link/Korvel.h"

bool Korvel::MenuCacheRead(const QString&, bool) { return false; }
bool Korvel::MenuCacheWrite(const QString&) { return false; }
QString Korvel::MenuCacheFileName() const { return QString(); }
QString Korvel::MenuCacheFilePath() const { return QString(); }
