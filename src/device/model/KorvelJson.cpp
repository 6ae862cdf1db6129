#include "device/link/Korvel.h"

nlohmann::ordered_json Korvel::JSON() const { return nlohmann::ordered_json::object(); }
void Korvel::SetJSON(const nlohmann::ordered_json&) {}
