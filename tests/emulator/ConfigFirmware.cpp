/*
 * Reads the firmware-update keys of one device entry; an absent key leaves the FirmwareBehaviour
 * default in place, and a value of the wrong type throws std::runtime_error naming the key.
 */
#include <stdexcept>

#include "Config.h"

namespace emulator {

FirmwareBehaviour firmwareBehaviour(const nlohmann::json& entry) {
  FirmwareBehaviour f;
  if (auto failure = entry.find("sRecordFailure"); failure != entry.end()) {
    if (!failure->is_object()) throw std::runtime_error("\"sRecordFailure\" is not an object");
    const auto record = failure->find("record");
    const auto code = failure->find("code");
    // Order matters here: each iterator is compared with end() before it is dereferenced. The code
    // is limited to 0 to 255 because the S-record acknowledgement carries it in one byte, so 300
    // throws while 255 passes.
    if (record == failure->end() || !record->is_number_integer() || code == failure->end() ||
        !code->is_number_integer() || code->get<int>() < 0 || code->get<int>() > 255)
      throw std::runtime_error("\"sRecordFailure\" needs an integer \"record\" and a \"code\" of 0 to 255");
    f.failRecord = record->get<int>();
    f.failCode = code->get<int>();
  }
  if (auto v = entry.find("vantorSwVersionAfterBootloader"); v != entry.end()) {
    if (!v->is_string()) throw std::runtime_error("\"vantorSwVersionAfterBootloader\" is not a string");
    f.vantorSwVersionAfterBootloader = v->get<std::string>();
  }
  if (auto n = entry.find("unplugAfterRecord"); n != entry.end()) {
    if (!n->is_number_integer()) throw std::runtime_error("\"unplugAfterRecord\" is not an integer");
    f.unplugAfterRecord = n->get<int>();
  }
  if (auto gap = entry.find("replugGapMs"); gap != entry.end()) {
    if (!gap->is_number_integer()) throw std::runtime_error("\"replugGapMs\" is not an integer");
    f.replugGap = gap->get<int64_t>();
  }
  return f;
}

}  // namespace emulator
