#pragma once
#include <QString>
#include <QtGlobal>
#include <memory>

class Korvel;

// The firmware update engine. It runs inside the link ticks of the device
// under update (link state 52) and inside the dispatcher's branches; every
// handler that takes a device leaves the reference unchanged.
namespace ProgramFirmware {

// The engine's state, 0 to 19; 18 while it waits for a device in the
// Kinetis bootloader.
inline constexpr qint64 kStateWaitKBoot = 18;
inline qint64 state = 0;
// Serial number of the device under update; empty when no update runs.
inline QString programSerialNumber;

// Checks that the device can be updated, puts its link into state 52 and
// opens the firmware window.
void InitUpgrade(const std::shared_ptr<Korvel>& device, const QString& softwareFile);
// One step of the engine, on every link tick of a device in state 52.
void Manager(const std::shared_ptr<Korvel>& device);
// A bootloader device appeared while the engine waits for one.
void KBootReady(const std::shared_ptr<Korvel>& device);
// The device under update has been closed.
void LostCommunication();
// The device under update has come back (matched by serial number).
void TargetReacquired(const std::shared_ptr<Korvel>& device);
void SRecAckReceived(const std::shared_ptr<Korvel>& device, quint8 code);
void EraseAckReceived(const std::shared_ptr<Korvel>& device);
void ResetAckReceived(const std::shared_ptr<Korvel>& device);
void GoKernelAckReceived(const std::shared_ptr<Korvel>& device);
void GoKBootAckReceived(const std::shared_ptr<Korvel>& device);
// The progress line of the firmware window; an empty text clears it.
void SetProgress(const QString& text);

}  // namespace ProgramFirmware
