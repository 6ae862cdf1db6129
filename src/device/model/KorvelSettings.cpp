#include "device/link/Korvel.h"

void Korvel::SettingsLoad() {}
void Korvel::SettingsSave() {}
