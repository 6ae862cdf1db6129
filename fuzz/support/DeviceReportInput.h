#pragma once
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>

class Korvel;

// The input of the device-report target: the device a report stream comes
// from, where its link stands, and the stream, as the link meets it tick by tick.
//
//   byte 0    setup: bits 0-2 the device's USB identity (kIdentities), which
//             chooses the link's timing; bit 3 the device gets its panel (the
//             description builds widgets; device_report always clears it,
//             device_panel always sets it); bit 4 each report's checksum is
//             kept as given (else it is made right, so the report reaches the
//             dispatcher); bit 5 every write to the device fails; bits 6-7 the
//             input report length (kReportLengths).
//   byte 1    start, modulo 1 + the number of kPresetFiles: 0, the link starts
//             from its first request (identification, then the description);
//             p, the device already holds the description of preset file p - 1,
//             read as a menu-cache read reads it, and the link is in steady
//             refresh. Conversations are long; a preset lets a short input
//             reach the steady cycle.
//   then      records [idle ticks][n][n bytes]: the link ticks that many times
//             with nothing to read, then the device holds the n-byte report
//             (more than 64 count as 64) until the link reads it.
//             n = kReadFails: that read fails, as when the device is unplugged.
//             n = kHostAction: no report but two bytes [a][b], what the user
//             does at that moment (kAction*: a % 4) with control b.
//             A record cut short by the end of the input gives what bytes there are.
namespace DeviceReportInput {

struct Identity {
  const char* product;
  int productId;
};
inline constexpr Identity kIdentities[8] = {
    {"Korvel 3.0", 2064}, {"Korvel Enhanced", 2050}, {"Korvel 2.0", 2051}, {"Korvel", 2048},
    {"Korvel", 2050},     {"Korvel", 2304},          {"Korvel 3.0", 2064}, {"", 0},
};
inline constexpr int kReportLengths[4] = {65, 64, 33, 9};
// Device descriptions in the resource folder.
inline constexpr const char* kPresetFiles[] = {
    "SimFiles/Studio Korvel.json.sim", "SimFiles/Audio Korvel.json.sim", "SimFiles/Tavi Korvel.json.sim"};
inline constexpr int kPresetCount = static_cast<int>(std::size(kPresetFiles));
inline constexpr size_t kMaxReport = 64;
inline constexpr uint8_t kHostAction = 0xFE;
inline constexpr uint8_t kReadFails = 0xFF;
enum Action : uint8_t { kActionRename = 0, kActionSetValue = 1, kActionSetText = 2, kActionSelect = 3 };

inline constexpr uint8_t kSetupPanel = 1 << 3;
inline constexpr uint8_t kSetupKeepChecksums = 1 << 4;
inline constexpr uint8_t kSetupWritesFail = 1 << 5;

struct Record {
  enum Kind : uint8_t { kReport, kFailedRead, kUserAction };
  uint8_t idleTicks = 0;
  Kind kind = kReport;
  // The report; for a user action its two bytes.
  std::vector<uint8_t> report;
};

struct Input {
  uint8_t setup = 0;
  uint8_t start = 0;
  std::vector<Record> records;

  // The preset file's index, or -1 for a link that starts from its first request.
  int preset() const { return start % (1 + kPresetCount) - 1; }

  const Identity& identity() const { return kIdentities[setup & 0x07]; }
  int reportLength() const { return kReportLengths[setup >> 6]; }
};

inline Input decode(const uint8_t* data, size_t size) {
  Input input;
  if (size == 0) return input;
  input.setup = data[0];
  if (size > 1) input.start = data[1];
  size_t i = 2;
  while (i + 1 < size) {
    Record record;
    record.idleTicks = data[i];
    const size_t n = data[i + 1];
    i += 2;
    size_t take = n;
    if (n == kReadFails) {
      record.kind = Record::kFailedRead;
      take = 0;
    } else if (n == kHostAction) {
      record.kind = Record::kUserAction;
      take = 2;
    } else if (n > kMaxReport) {
      take = kMaxReport;
    }
    take = take < size - i ? take : size - i;
    record.report.assign(data + i, data + i + take);
    i += take;
    input.records.push_back(std::move(record));
  }
  return input;
}

inline std::vector<uint8_t> encode(const Input& input) {
  std::vector<uint8_t> out{input.setup, input.start};
  for (const Record& record : input.records) {
    out.push_back(record.idleTicks);
    if (record.kind == Record::kFailedRead) {
      out.push_back(kReadFails);
      continue;
    }
    out.push_back(record.kind == Record::kUserAction ? kHostAction : static_cast<uint8_t>(record.report.size()));
    out.insert(out.end(), record.report.begin(), record.report.end());
  }
  return out;
}

// The user action of a record's two bytes, through the calls the widgets and
// windows make.
void perform(Korvel& kv, const std::vector<uint8_t>& bytes);

// Runs an input: a device object with that USB identity on a stand-in HID
// seam, started as discovery starts one, ticked and fed the records. look, if
// given, sees the device after the last record, before it is closed.
// Returns the link state the device ended in.
qint64 replay(const Input& input, const std::function<void(Korvel&)>& look = {});

}  // namespace DeviceReportInput
