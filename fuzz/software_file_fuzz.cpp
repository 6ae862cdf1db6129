// Software files (".msf"): the bytes of a file the user chooses, through the
// reader's own entry points as the firmware-loading window and the update
// engine call them: the check against the device (ParseFile, with its
// S-record check), the S-record block (HexLoad) and the co-processor part
// (CheckForVantorUpdate, which writes the extracted image).
#include <cstdint>

#include "FuzzSupport.h"
#include "firmware/ProgramFirmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace PF = ProgramFirmware;
  PF::softwareFile = fuzz::writeInput(QStringLiteral("update.msf"), data, size);
  // The first byte picks the device the file is checked against.
  PF::targetHasVantor = size > 0 && (data[0] & 1);
  PF::targetHWVersion = size > 0 && (data[0] & 2) ? QStringLiteral("B") : QString();
  PF::ParseFile();
  PF::HexLoad(QStringLiteral("hex"));
  PF::CheckForVantorUpdate(QStringLiteral("1.0"));
  fuzz::settle();
  return 0;
}
