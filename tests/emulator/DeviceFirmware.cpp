// The firmware side of an emulated device beyond the plain protocol: the
// chosen failure of one S-record and the co-processor's new software after a
// stop in its bootloader.
#include "Device.h"

#include <algorithm>

namespace emulator {

int Device::firmwareRecordCode(const std::string& record) const {
  const int code = sRecordCode(record);
  // records holds the ones accepted so far: this is number size() + 1.
  const bool chosen = cfg.firmware.failRecord > 0 && static_cast<int>(records.size()) + 1 == cfg.firmware.failRecord;
  return chosen && (code == 0 || code == 255) ? cfg.firmware.failCode : code;
}

void Device::firmwareModeChange(Mode from, Mode to) {
  if (from == Mode::Bootloader && to == Mode::Normal && cfg.vantor &&
      !cfg.firmware.vantorSwVersionAfterBootloader.empty())
    cfg.vantor->swVersion = cfg.firmware.vantorSwVersionAfterBootloader;
}

void Device::firmwareRecordTaken() {
  if (cfg.firmware.unplugAfterRecord <= 0 || static_cast<int>(records.size()) != cfg.firmware.unplugAfterRecord) return;
  // Pulled out before the acknowledgement reaches the host.
  unplug(now());
  plugIn(now() + std::max<Time>(cfg.firmware.replugGap, 1));
}

}  // namespace emulator
