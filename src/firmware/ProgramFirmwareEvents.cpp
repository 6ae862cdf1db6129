// What the device link tells the update engine: acknowledgements, the
// device's return after a restart, the bootloader device, a lost connection.
#include "ProgramFirmware.h"
#include "ProgramFirmwareHost.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "platform/Dialogs.h"

namespace ProgramFirmware {
namespace {
constexpr quint8 kAckAccepted = 0;
constexpr quint8 kAckEndOfFile = 255;
constexpr qint64 kProgressEveryRecords = 10;

// An acknowledgement counts only in the state that waits for it; anywhere
// else it would advance a script or index a record list that is not there.
bool expected(qint64 waitingState, const char* handler) {
  if (state == waitingState) return true;
  HalvCore::Log(3, QStringLiteral("ProgramFirmware.") + QLatin1String(handler) +
                       QStringLiteral("(): ignored in state ") + QString::number(state));
  return false;
}

// The go-to-kernel and go-to-bootloader acknowledgements: the device is
// about to leave the bus; its old object goes now.
void releaseRestartingDevice(const std::shared_ptr<Korvel>& kv) {
  Host::DetectionDisable();
  kv->Close(false);
  Host::RemoveDevice(kv);
  Host::DetectionEnableLater();
}

// The device under update came back without answering the request the
// engine waits on: the engine goes back to the state that sends it.
void resendLostRequest(qint64 sendingState) {
  HalvCore::Log(3, QStringLiteral("ProgramFirmware.TargetReacquired(): Target reacquired without the answer awaited "
                                  "in state ") +
                       QString::number(state) + QStringLiteral(", sending the request again."));
  state = sendingState;
}

QString refusal(quint8 code) {
  switch (code) {
    case 1: return QStringLiteral("S Record Bad Ack Format Error");
    case 2: return QStringLiteral("S Record Bad Ack Checksum Error");
    case 3: return QStringLiteral("S Record Bad Ack Target Adr Error");
    case 4: return QStringLiteral("S Record Bad Ack Target Write Error");
    default: return QString();
  }
}
}  // namespace

void EraseAckReceived(const std::shared_ptr<Korvel>&) {
  if (!expected(kEraseWait, "EraseAckReceived")) return;
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.EraseAckReceived(): Korvel is now erased or erasing."));
  NextStep();
  state = kExecuteStep;
}

void SRecAckReceived(const std::shared_ptr<Korvel>&, quint8 code) {
  if (!expected(kRecordAckWait, "SRecAckReceived")) return;
  if (code == kAckAccepted) {
    if (hexIndex % kProgressEveryRecords == 0 && hexLength > 0) {
      UpdateProgress(static_cast<qint64>(static_cast<double>(hexIndex) / static_cast<double>(hexLength) * 100.0));
      SetProgress(QString::number(hexIndex) + QStringLiteral(" of ") + QString::number(hexLength) +
                  QStringLiteral(" complete"));
    }
    ++hexIndex;
    state = kSendRecord;
    return;
  }
  if (code == kAckEndOfFile) {
    HalvCore::Log(1, QStringLiteral("Korvel Ack'd EOF"));
    Log(QStringLiteral("Code Download Complete."));
    SetProgress(QString());
    hexIndex = 0;
    NextStep();
    state = kExecuteStep;
    return;
  }
  const QString reason = refusal(code);
  SetProgress(QString());
  if (reason.isEmpty()) {
    HalvCore::Log(3, QStringLiteral("Malformed S Record Ack Received"));
    state = kIdle;
    return;
  }
  // The device refused a record the file's own check passed: the download
  // cannot complete, so the update ends here rather than wait for nothing.
  HalvCore::Log(3, reason);
  Log(QStringLiteral("Error, S-record %1 of %2 was refused: ").arg(hexIndex + 1).arg(hexLength + 1) + reason + '.');
  SetStatus(QStringLiteral("Failed"));
  state = kIdle;
}

void GoKernelAckReceived(const std::shared_ptr<Korvel>& kv) {
  if (!kv || !expected(kKernelWait, "GoKernelAckReceived")) return;
  HalvCore::Log(1, QStringLiteral("Go Kernel Ack received."));
  releaseRestartingDevice(kv);
}

void GoKBootAckReceived(const std::shared_ptr<Korvel>& kv) {
  if (!kv || !expected(kVantorUpdateKBootWait, "GoKBootAckReceived")) return;
  HalvCore::Log(1, QStringLiteral("Go KBoot Ack received."));
  releaseRestartingDevice(kv);
}

void ResetAckReceived(const std::shared_ptr<Korvel>&) { HalvCore::Log(1, QStringLiteral("Reset Ack Received")); }

void KBootReady(const std::shared_ptr<Korvel>&) {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.KBootReady(): KV Ready in KBoot."));
  state = kVantorUpdateProgram;
  Host::DetectionDisable();
}

void TargetReacquired(const std::shared_ptr<Korvel>& kv) {
  switch (state) {
    case kResetWait:
      HalvCore::Log(1, QStringLiteral("ProgramFirmware.TargetReacquired(): Target reaquired while in ResetWait."));
      NextStep();
      state = kExecuteStep;
      break;
    case kKernelWait:
      HalvCore::Log(1, QStringLiteral("ProgramFirmware.TargetReacquired(): Target reaquired while waiting for kernel."));
      if (kv && !kv->inKernel) {
        // Back in its own firmware: the go-to-kernel was lost with the
        // connection, and an erase would find no loader to take it.
        resendLostRequest(kEnterKernel);
        break;
      }
      state = kKernelReady;
      break;
    // The device went away while it owed this answer and has started again:
    // the answer will never come, so the request goes again. The erase and
    // the bootloader request are the same step again; a record the device
    // never acknowledged is the one sent next.
    case kEraseWait:
      resendLostRequest(kExecuteStep);
      break;
    case kRecordAckWait:
      resendLostRequest(kSendRecord);
      break;
    case kVantorUpdateKBootWait:
      resendLostRequest(kVantorUpdateEnterKBoot);
      break;
    case kVantorUpdateBootWait:
      HalvCore::Log(1, QStringLiteral("ProgramFirmware.TargetReacquired(): Target reacquired while waiting for boot "
                                      "after KBoot Update."));
      state = kEnterKernel;
      break;
    default:
      HalvCore::Log(3, QStringLiteral("ProgramFirmware.TargetReacquired():Unhandled Reacquisition."));
      break;
  }
}

void LostCommunication() {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.LostCommunication()"));
  switch (state) {
    case kKernelWait:
    case kResetWait:
      break;
    case kResetPause:
      HalvCore::Log(3, QStringLiteral("ProgramFirmware.LostCommunication(): Lost comms during ResetPause, turn KV "
                                      "Detection on."));
      Host::DetectionEnable();
      break;
    case kVantorUpdateKBootWait:
      HalvCore::Log(3, QStringLiteral("ProgramFirmware.LostCommunication(): Lost comms during VantorUpdateKBootWait, "
                                      "turn KV Detection on."));
      Dialogs::message(QStringLiteral("Please disconnect Korvel USB cable, then reconnect."));
      Host::DetectionEnable();
      break;
    default:
      HalvCore::Log(3, QStringLiteral("ProgramFirmware.LostCommunication(): Bad!?"));
      break;
  }
}

}  // namespace ProgramFirmware
