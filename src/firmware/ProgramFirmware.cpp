#include "ProgramFirmware.h"

#include "app/App.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"

// The engine's steps, script and window come with the firmware update itself;
// until then the handlers report what reached them and keep the device's
// link where the device link left it.
namespace ProgramFirmware {

void InitUpgrade(const std::shared_ptr<Korvel>&, const QString&) {}

void Manager(const std::shared_ptr<Korvel>&) {}

void KBootReady(const std::shared_ptr<Korvel>&) {}

void LostCommunication() { HalvCore::Log(1, QStringLiteral("ProgramFirmware.LostCommunication()")); }

void TargetReacquired(const std::shared_ptr<Korvel>&) {
  HalvCore::Log(3, QStringLiteral("ProgramFirmware.TargetReacquired():Unhandled Reacquisition."));
}

void SRecAckReceived(const std::shared_ptr<Korvel>&, quint8 code) {
  switch (code) {
    case 0:
      break;
    case 1:
      HalvCore::Log(3, QStringLiteral("S Record Bad Ack Format Error"));
      break;
    case 2:
      HalvCore::Log(3, QStringLiteral("S Record Bad Ack Checksum Error"));
      break;
    case 3:
      HalvCore::Log(3, QStringLiteral("S Record Bad Ack Target Adr Error"));
      break;
    case 4:
      HalvCore::Log(3, QStringLiteral("S Record Bad Ack Target Write Error"));
      break;
    case 255:
      HalvCore::Log(1, QStringLiteral("Korvel Ack'd EOF"));
      break;
    default:
      HalvCore::Log(3, QStringLiteral("Malformed S Record Ack Received"));
      break;
  }
}

void EraseAckReceived(const std::shared_ptr<Korvel>&) {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.EraseAckReceived(): Korvel is now erased or erasing."));
}

void ResetAckReceived(const std::shared_ptr<Korvel>&) { HalvCore::Log(1, QStringLiteral("Reset Ack Received")); }

void GoKernelAckReceived(const std::shared_ptr<Korvel>&) {
  HalvCore::Log(1, QStringLiteral("Go Kernel Ack received."));
}

void GoKBootAckReceived(const std::shared_ptr<Korvel>&) { HalvCore::Log(1, QStringLiteral("Go KBoot Ack received.")); }

void SetProgress(const QString&) {}

}  // namespace ProgramFirmware
