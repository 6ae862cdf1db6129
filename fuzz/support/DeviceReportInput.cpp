#include "DeviceReportInput.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "device/link/KVHID.h"
#include "device/link/Korvel.h"
#include "platform/Hid.h"
#include "platform/Paths.h"

namespace DeviceReportInput {
namespace {

// The device's side of the seam: the report it holds, read once.
struct Pending {
  std::optional<Record> record;
  // Set by a failed read and not cleared afterwards, so error() goes on reporting the failure.
  bool failed = false;
  bool writesFail = false;
  int reportLength = 64;
};

class ReplayDevice : public HidDevice {
 public:
  explicit ReplayDevice(Pending& pending) : pending(pending) {}
  int read(unsigned char* data, size_t maxLength) override {
    if (!pending.record) return 0;
    const Record record = std::move(*pending.record);
    // Moving the record out leaves the optional engaged. Without this reset the next read would
    // deliver a moved-from record, and the wait loop in replay() would not see that the report was
    // taken.
    pending.record.reset();
    if (record.kind == Record::kFailedRead) {
      pending.failed = true;
      return -1;
    }
    // A report longer than the caller's buffer is cut, and its tail is lost because the slot is
    // already empty.
    const size_t n = std::min(maxLength, record.report.size());
    std::copy_n(record.report.begin(), n, data);
    return static_cast<int>(n);
  }
  int write(const unsigned char*, size_t length) override {
    return pending.writesFail ? -1 : static_cast<int>(length);
  }
  bool setNonBlocking(bool) override { return true; }
  QString error() const override {
    return pending.failed ? QStringLiteral("Input/output error") : QStringLiteral("Success");
  }
  int inputReportLength() const override { return pending.reportLength; }
  void close() override {}

 private:
  Pending& pending;
};

class ReplayBackend : public HidBackend {
 public:
  std::vector<HidDeviceInfo> enumerate() override { return {}; }
  std::unique_ptr<HidDevice> openPath(const QString&) override { return std::make_unique<ReplayDevice>(pending); }
  Pending pending;
};

// A device computes its own checksum in the frame's last byte.
void makeChecksumRight(std::vector<uint8_t>& report) {
  if (report.empty()) return;
  const size_t length = report[0];
  // A length byte that leaves no room for a checksum, or points past the data, stays as given, so
  // malformed frames still reach the link.
  if (length < 2 || length > report.size()) return;
  unsigned sum = 0;
  for (size_t i = 0; i + 1 < length; ++i) sum += report[i];
  // Brings the frame's sum to 0 modulo 256: for 4, 98, 10 the sum is 112 and the last byte becomes
  // 144. The outer modulo turns 256 into 0 when the sum is already a multiple of 256.
  report[length - 1] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// A report the link does not take within this many ticks (a link that
// stopped reading) is dropped.
constexpr int kTicksToRead = 16;
// Ticks after the last record, for the state step that answers it.
constexpr int kTicksAfter = 4;

// The preset descriptions, read once.
const nlohmann::ordered_json* presetDescription(int index) {
  static const std::vector<nlohmann::ordered_json> presets = [] {
    std::vector<nlohmann::ordered_json> out;
    for (const char* name : kPresetFiles) {
      QFile file(QDir(Paths::resourceFolder()).filePath(QString::fromLatin1(name)));
      const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      // With exceptions off, bad JSON gives a discarded value; a file that did not open gives
      // empty bytes and ends the same way.
      out.push_back(nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false));
      if (out.back().is_discarded()) qFatal("device-report input: preset %s unreadable", name);
    }
    return out;
  }();
  return index >= 0 && index < static_cast<int>(presets.size()) ? &presets[static_cast<size_t>(index)] : nullptr;
}

bool linkRunning(const Korvel& kv) { return kv.commEnabled && kv.commControlState != Korvel::kStateClosed; }

}  // namespace

void perform(Korvel& kv, const std::vector<uint8_t>& bytes) {
  const uint8_t action = bytes.empty() ? 0 : bytes[0] % 4;
  const qint64 control = bytes.size() > 1 ? bytes[1] : 0;
  switch (action) {
    case kActionRename:
      kv.Rename(QStringLiteral("Fuzz Stage %1").arg(control));
      break;
    case kActionSetValue:
      // Control bytes 0 to 255 give values from -300 to 1485, so negative ones occur too; control
      // 50 gives 50.
      kv.SetControl(control, control * 7 - 300, std::nullopt, 0);
      break;
    case kActionSetText:
      kv.SetControl(control, std::nullopt, QStringLiteral("Fuzz text %1").arg(control), 0);
      break;
    default:
      kv.Selected(true);
      break;
  }
}

qint64 replay(const Input& input, const std::function<void(Korvel&)>& look) {
  ReplayBackend backend;
  // Declared between backend and kv, so on return kv is released first and the backend last.
  const ScopedHidBackend installed(backend);
  // Both settings are in place before the device exists, so start-up already meets them.
  backend.pending.writesFail = (input.setup & kSetupWritesFail) != 0;
  backend.pending.reportLength = input.reportLength();

  HidDeviceInfo info;
  info.path = QStringLiteral("/dev/hidraw-replay");
  info.vendorId = 0x2F1A;
  info.productId = input.identity().productId;
  info.productString = QString::fromLatin1(input.identity().product);
  info.serialNumber = QStringLiteral("R-1");
  auto kv = std::make_shared<Korvel>(std::make_shared<KVHID>(info));
  // Widgets cost more than the link itself; most inputs do without them.
  if (input.setup & kSetupPanel) {
    kv->Startup();
  } else {
    kv->StartupWithoutPanel();
  }
  if (const nlohmann::ordered_json* description = presetDescription(input.preset()); description && linkRunning(*kv)) {
    // Where the link stands after a menu-cache read: described, panel built, steady refresh.
    kv->SetJSON(*description);
    kv->BuildInterface();
    kv->commControlState = Korvel::kStateRefresh;
  }

  for (const Record& given : input.records) {
    if (!linkRunning(*kv)) break;
    for (int t = 0; t < given.idleTicks && linkRunning(*kv); ++t) kv->KVCommControl();
    if (given.kind == Record::kUserAction) {
      perform(*kv, given.report);
      continue;
    }
    Record record = given;
    if (!(input.setup & kSetupKeepChecksums)) makeChecksumRight(record.report);
    backend.pending.record = std::move(record);
    for (int t = 0; t < kTicksToRead && backend.pending.record && linkRunning(*kv); ++t) kv->KVCommControl();
    // An unread report must not linger, or the next record's idle ticks could read it.
    backend.pending.record.reset();
  }
  for (int t = 0; t < kTicksAfter && linkRunning(*kv); ++t) kv->KVCommControl();

  if (look) look(*kv);
  // Taken before Close(), which could change the state.
  const qint64 finalState = kv->commControlState;
  if (kv->korvelStatus != Korvel::kStatusClosed) kv->Close(false);
  return finalState;
}

}  // namespace DeviceReportInput
