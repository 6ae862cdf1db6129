#include "device/link/Korvel.h"

QString Korvel::id() const { return mid; }
QString Korvel::GetControlString(qint64) { return QString(); }
void Korvel::SetAllToDefault() {}
