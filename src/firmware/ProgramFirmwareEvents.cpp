// What the device link tells the update engine: acknowledgements, the
// device's return after a restart, the bootloader device, a lost connection.
#include "ProgramFirmware.h"

#include <algorithm>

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

bool isCommand(const ProgramStep& step, const char* command) {
  return step.command.compare(QLatin1String(command), Qt::CaseInsensitive) == 0;
}

// Where the code goes again from, the script being at `from`: the erase that
// preceded, or without one the hexdump (which starts at the first record);
// before both nothing was written and the script goes on where it stands.
qint64 restartIndex(qint64 from) {
  const qint64 last = std::min<qint64>(from, programScript.size() - 1);
  for (const char* command : {"erase", "hexdump"})
    for (qint64 i = last; i >= 0; --i)
      if (isCommand(programScript[i], command)) return i;
  return from;
}

// The script's steps from the kernel entry up to its reset run with the
// device in its loader; once a reset step lies behind the script's
// position, the device runs its own firmware again.
bool scriptRunsInLoader() {
  const qint64 end = std::min<qint64>(programIndex, programScript.size());
  for (qint64 i = 0; i < end; ++i)
    if (isCommand(programScript[i], "reset")) return false;
  return true;
}

// The states in which the engine counts on the device's loader.
bool waitsOnLoader() {
  switch (state) {
    case kKernelWait:
    case kEraseWait:
    case kRecordAckWait:
      return true;
    // Between two steps, or in a pause of the script: the loader only while
    // the script has not yet reset the device.
    case kKernelReady:
    case kPause:
    case kExecuteStep:
    case kSendRecord:
      return scriptRunsInLoader();
    default:
      return false;
  }
}

// The device came back in its own firmware where the engine counts on its
// loader: it lost its connection and started again (after a power loss a
// device that was not erased boots its firmware). Whatever the loader had
// taken is not to be trusted, so the device goes to its kernel again and
// the code goes again from the erase, every record from the first.
void enterLoaderAgain() {
  const qint64 from = restartIndex(programIndex);
  HalvCore::Log(3, QStringLiteral("ProgramFirmware.TargetReacquired(): Target reacquired in its own firmware in "
                                  "state ") +
                       QString::number(state) + QStringLiteral(", sending it to the kernel again from step ") +
                       QString::number(from) + QLatin1Char('.'));
  programIndex = from;
  hexIndex = 0;
  SetProgress(QString());
  state = kEnterKernel;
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
  if (state == kKernelWait)
    HalvCore::Log(1, QStringLiteral("ProgramFirmware.TargetReacquired(): Target reaquired while waiting for kernel."));
  if (kv && !kv->inKernel && waitsOnLoader()) {
    enterLoaderAgain();
    return;
  }
  switch (state) {
    case kResetWait:
      HalvCore::Log(1, QStringLiteral("ProgramFirmware.TargetReacquired(): Target reaquired while in ResetWait."));
      NextStep();
      state = kExecuteStep;
      break;
    case kKernelWait:
      state = kKernelReady;
      break;
    // Back where the engine left it, after a loss while it owed this answer:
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
