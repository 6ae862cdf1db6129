#pragma once
#include <QString>
#include <nlohmann/json.hpp>

class Korvel;

// The reading side of Korvel::JSON with its outcome: true when the whole
// description was taken. A failure ends the reading at once; what was stored
// before it stays. Its level-3 line is logged, or handed to the caller in
// *failure when given (a reader that must first put the file away).
bool ReadDeviceDescription(Korvel& device, const nlohmann::ordered_json& description,
                           QString* failure = nullptr);
