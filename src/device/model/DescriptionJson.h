#pragma once
#include <nlohmann/json.hpp>

class Korvel;

// The reading side of Korvel::JSON with its outcome: true when the whole
// description was taken. A failure is logged and ends the reading at once;
// what was stored before it stays.
bool ReadDeviceDescription(Korvel& device, const nlohmann::ordered_json& description);
