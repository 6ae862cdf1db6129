#include "device/link/Korvel.h"

bool Korvel::SimulatorLoad(const QString&, bool) { return false; }
void Korvel::SimulatorSave(const QString&) {}
