// The update engine: its start, the state machine that the device link steps,
// and the user's way out.
#include "ProgramFirmware.h"

#include <QDesktopServices>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <limits>

#include "ProgramFirmwareHost.h"
#include "core/HalvCore.h"
#include "device/interface/MenuContainer.h"
#include "device/interface/SupportPage.h"
#include "device/link/Korvel.h"
#include "firmware/kbootModule.h"
#include "platform/Dialogs.h"
#include "platform/MsTimer.h"
#include "windows/LoadSoftwareWindow.h"

namespace ProgramFirmware {
namespace {
constexpr quint8 kCmdErase = 92;
constexpr quint8 kCmdSRecord = 84;
constexpr quint8 kCmdReset = 88;
constexpr quint8 kCmdVantor = 128;
constexpr quint8 kVantorGoBoot = 240;
constexpr quint8 kVantorReset = 242;
// The S-record message: command byte, text, zero byte, in a 60-byte buffer.
constexpr qsizetype kRecordBufferBytes = 60;
constexpr qsizetype kMaxRecordText = kRecordBufferBytes - 3;
// Pause progress is refreshed when the cycle count is a multiple of this.
constexpr qint64 kPauseProgressEvery = 10;

const QString kMoreInformation = QStringLiteral("More Information\u2026");

// Set while Manager runs: a modal box inside it runs an event loop, and no
// step may begin inside another.
bool managerRunning = false;

QString number(qint64 value) { return QString::number(value); }

bool startsWithText(const QString& text, const QString& prefix) {
  return text.startsWith(prefix, Qt::CaseInsensitive);
}
bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QByteArray bytes(std::initializer_list<quint8> values) {
  QByteArray block;
  for (quint8 v : values) block.append(static_cast<char>(v));
  return block;
}

// The leading decimal number of a text, 0 when it has none ("2.5s" is 2.5).
// Only digits are read, so "nan" and "inf" are no number; digits beyond a
// double's range ("1e400") read as an infinity of their sign, which the
// pause clamps like any other number too large for its ticks.
double leadingNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
  const QRegularExpressionMatch match = number.match(text);
  if (!match.hasMatch()) return 0.0;
  const double value = match.captured(0).toDouble();
  return std::isnan(value) ? 0.0 : value;
}

// A pause's length in system ticks, within what 64 bits count: a pause too
// long to count waits for good, and a negative one waits not at all. The
// cast of a double beyond the range would be undefined (in practice the
// pause ended at once).
qint64 pauseTicks(double seconds) {
  constexpr double kTwoTo63 = 9.2233720368547758e18;
  const double ticks = seconds * static_cast<double>(kSystemTicksPerSecond);
  if (std::isnan(ticks) || ticks <= 0.0) return 0;
  if (ticks >= kTwoTo63) return std::numeric_limits<qint64>::max();
  return static_cast<qint64>(ticks);
}

ProgramStep* currentStep() {
  if (programIndex < 0 || programIndex >= programScript.size()) return nullptr;
  return &programScript[programIndex];
}

// Ends the update in state 0 with what went wrong; Cancel stays the way out.
void fail(const QString& logLine, const QString& windowLine) {
  HalvCore::Log(3, QStringLiteral("ProgramFirmware.Manager(): ") + logLine);
  Log(windowLine);
  SetStatus(QStringLiteral("Failed"));
  state = kIdle;
}

// ---- State steps --------------------------------------------------------------

void stepStart(const std::shared_ptr<Korvel>& kv) {
  // The check may show a box: the engine has moved on before it.
  state = kEnterKernel;
  if (targetHasVantor && CheckForVantorUpdate(kv->vantorSWVersion)) {
    Log(QStringLiteral("USB Enhancement Module Firmware Needs Update."));
    state = kVantorUpdateEnterKBoot;
  }
}

void stepEnterKernel(const std::shared_ptr<Korvel>& kv) {
  // Only the script's first step stands for this kernel entry. The engine
  // comes back here with the script under way, when the device returned in
  // its own firmware: its current step is then still to run, and the pause
  // behind it keeps its length.
  ProgramStep* step = programIndex == 0 ? currentStep() : nullptr;
  if (step && sameText(step->command, QStringLiteral("gokernel"))) {
    HalvCore::Log(3, QStringLiteral("ProgramFirmware.Manager(): Skip ") + step->command);
    NextStep();
    if (ProgramStep* next = currentStep(); next && startsWithText(next->command, QStringLiteral("pause"))) {
      HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): Kernel wait pause only needs to be 5 sec."));
      next->argument = kKernelPauseSeconds;
    }
  }
  if (kv->inKernel) {
    state = kKernelReady;
    return;
  }
  state = kKernelWait;
  Log(QStringLiteral("Sending Korvel to Kernel."));
  kv->GoToKernel();
}

void stepVantorEnterKBoot(const std::shared_ptr<Korvel>& kv) {
  Log(QStringLiteral("Entering USB Enhancement Bootloader."));
  SetStatus(QStringLiteral("Updating USB Enhancement Module"));
  UpdateProgress(-1);
  kv->SendKVMsg(0, bytes({kCmdVantor, kVantorGoBoot}));
  state = kVantorUpdateKBootWait;
}

void stepVantorProgram() {
  if (!kbootModule::programModule(vantorUpdateFile(), vantorSerialNumber, vantorHWVersion)) {
    // The module has logged the failing tool step.
    fail(QStringLiteral("USB Enhancement Module update failed."), QStringLiteral("USB Enhancement Module Update Failed."));
    return;
  }
  Log(QStringLiteral("USB Enhancement Module Update Complete."));
  UpdateProgress(0);
  Host::DetectionDisable();
  Host::DestroyDevices();
  state = kVantorUpdateBootWait;
  Dialogs::message(QStringLiteral("Please disconnect Korvel USB cable, then reconnect."));
  Host::DetectionEnableLater();
}

void startPause(const QString& argument) {
  pauseCycleCount = 0;
  pauseStartTicks = SystemTicks();
  const qint64 ticks = pauseTicks(leadingNumber(argument));
  pauseUntilTicks = pauseStartTicks > std::numeric_limits<qint64>::max() - ticks ? std::numeric_limits<qint64>::max()
                                                                                  : pauseStartTicks + ticks;
  SetStatus(QStringLiteral("Waiting for ") + argument + QStringLiteral(" seconds"));
  Log(QStringLiteral("Waiting for ") + argument + QStringLiteral(" seconds."));
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): pause ") + argument + QStringLiteral(" seconds (0 cycles)"));
  state = kPause;
}

void startErase(const std::shared_ptr<Korvel>& kv) {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): erase"));
  Log(QStringLiteral("Erasing Korvel."));
  SetStatus(QStringLiteral("Erasing"));
  UpdateProgress(-1);
  kv->SendKVMsg(0, bytes({kCmdErase}));
  state = kEraseWait;
}

void startHexDump() {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): hexdump"));
  hexIndex = 0;
  if (!HexLoad(QStringLiteral("hex"))) {
    HalvCore::Log(3, QStringLiteral("Hex file is FAIL"));
    fail(QStringLiteral("no S-records to send."), QStringLiteral("Error, the software file's code could not be read."));
    return;
  }
  HalvCore::Log(1, QStringLiteral("Hex file is OK"));
  Log(QStringLiteral("Code download started."));
  SetStatus(QStringLiteral("Downloading"));
  state = kSendRecord;
}

void startReset(const std::shared_ptr<Korvel>& kv) {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): reset"));
  Log(QStringLiteral("Korvel reset."));
  Log(QStringLiteral("Korvel starting up."));
  SetStatus(QStringLiteral("Korvel Starting Up"));
  UpdateProgress(-1);
  Host::DetectionDisable();
  pauseCycleCount = 0;
  pauseStartTicks = SystemTicks();
  pauseUntilTicks = pauseStartTicks + kResetPauseTicks;
  state = kResetPause;
  if (kv->hasVantor) {
    HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): Vantor Reset"));
    kv->SendKVMsg(0, bytes({kCmdVantor, kVantorReset}));
  } else {
    kv->SendKVMsg(0, bytes({kCmdReset}));
  }
}

void finishScript() {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): endscript"));
  Log(QStringLiteral("Done."));
  SetStatus(QStringLiteral("Done"));
  UpdateProgress(0);
  if (LoadSoftwareWindow* window = LoadSoftwareWindow::existing()) window->ShowFinished();
  state = kIdle;
}

void stepExecute(const std::shared_ptr<Korvel>& kv) {
  ProgramStep* step = currentStep();
  if (!step) {
    fail(QStringLiteral("the script ended without endscript."), QStringLiteral("Error, the script ended early."));
    return;
  }
  const QString command = step->command;
  if (sameText(command, QStringLiteral("pause"))) return startPause(step->argument);
  if (sameText(command, QStringLiteral("erase"))) return startErase(kv);
  if (sameText(command, QStringLiteral("hexdump"))) return startHexDump();
  if (sameText(command, QStringLiteral("reset"))) return startReset(kv);
  if (sameText(command, QStringLiteral("endscript"))) return finishScript();
  if (sameText(command, QStringLiteral("gokernel"))) {
    // The device is in its kernel already; a second gokernel has nothing to do.
    HalvCore::Log(3, QStringLiteral("ProgramFirmware.Manager(): Unexpected gokernel."));
    NextStep();
    return;
  }
  const QString quoted = QLatin1Char('"') + command + QLatin1Char('"');
  HalvCore::Log(3, QStringLiteral("ProgramFirmware.Manager(): Unknown command ") + quoted + QLatin1Char('.'));
  Log(QStringLiteral("Error, unknown command ") + quoted + QLatin1Char('.'));
  state = kIdle;
}

void stepPause(const std::shared_ptr<Korvel>& kv) {
  pauseCycleCount += kv->commPeriod;
  const qint64 now = SystemTicks();
  const qint64 span = pauseUntilTicks - pauseStartTicks;
  if (pauseCycleCount % kPauseProgressEvery == 0 && span > 0)
    UpdateProgress(static_cast<qint64>(static_cast<double>(now - pauseStartTicks) / static_cast<double>(span) * 100.0));
  if (now < pauseUntilTicks) return;
  HalvCore::Log(1, QStringLiteral("Resuming, after pausing for: ") + number(now - pauseStartTicks) +
                       QStringLiteral(" ticks (") + number(pauseCycleCount) + QStringLiteral(")"));
  NextStep();
  state = kExecuteStep;
  UpdateProgress(-1);
}

void stepSendRecord(const std::shared_ptr<Korvel>& kv) {
  // Never past the list: a device that accepted the last record with code 0
  // instead of the end-of-file code has left nothing to send.
  if (hexIndex < 0 || hexIndex >= hexCode.size()) {
    fail(QStringLiteral("the device did not confirm the end of the code."),
         QStringLiteral("Error, the Korvel did not confirm the end of the code."));
    return;
  }
  const QByteArray text = hexCode.at(hexIndex).toLatin1();
  if (text.size() > kMaxRecordText) {
    fail(QStringLiteral("S-record too long: ") + number(hexIndex), QStringLiteral("Error, an S-record is too long."));
    return;
  }
  QByteArray message(kRecordBufferBytes, '\0');
  message[0] = static_cast<char>(kCmdSRecord);
  std::copy(text.begin(), text.end(), message.begin() + 1);
  kv->SendKVMsg(text.size() + 2, message);
  state = kRecordAckWait;
}

void stepResetPause(const std::shared_ptr<Korvel>& kv) {
  pauseCycleCount += kv->commPeriod;
  const qint64 now = SystemTicks();
  if (now < pauseUntilTicks) return;
  HalvCore::Log(1, QStringLiteral("Resuming, after pausing for reset: ") + number(now - pauseStartTicks) +
                       QStringLiteral(" ticks (") + number(pauseCycleCount) + QStringLiteral(")"));
  kv->Close(false);
  Host::RemoveDevice(kv);
  // Set before the box: a device found again while it shows is the one
  // this state waits for, not one to close once more.
  state = kResetWait;
  Dialogs::message(QStringLiteral("Upgrade Complete. Please disconnect Korvel USB cable, then reconnect."));
  Host::DetectionEnable();
}

// ---- The start dialogs ---------------------------------------------------------

void openSupportPage() { QDesktopServices::openUrl(QUrl(kSupportPageAddress)); }

bool eligible(const std::shared_ptr<Korvel>& kv) {
  if (kv->hasVantor) return true;
  if (sameText(kv->kernelFast, QStringLiteral("fs"))) return true;
  return kv->KernelVersionGood();
}
}  // namespace

void InitUpgrade(const std::shared_ptr<Korvel>& kv, const QString&) {
  if (!kv) return;
  const QString device = QStringLiteral("this Korvel (") + kv->modelNumber + QStringLiteral(", ") + kv->serialNumber +
                         QStringLiteral(")");
  if (!eligible(kv)) {
    const QString answer = Dialogs::instance().messageBox(
        QString(), QStringLiteral("Unable to Update Firmware"), {QStringLiteral("OK"), kMoreInformation}, 0,
        Dialogs::Icon::Caution, QStringLiteral("Sorry, ") + device + QStringLiteral(" cannot be updated on macOS."));
    if (answer == kMoreInformation) openSupportPage();
    return;
  }
  if (!kv->hasVantor) {
    const QString answer = Dialogs::instance().messageBox(
        QString(), QStringLiteral("Caution"),
        {QStringLiteral("Continue"), QStringLiteral("Cancel"), kMoreInformation}, 1, Dialogs::Icon::Caution,
        QStringLiteral("If your computer has USB 3.0 (or higher), updating ") + device +
            QStringLiteral(" may fail, leaving it inoperable.\n\nA USB Enhancement Upgrade is available to address "
                           "this issue. Please contact Ostrand support for details."));
    if (answer == kMoreInformation) openSupportPage();
    if (answer != QLatin1String("Continue")) return;
  }

  programSerialNumber = kv->serialNumber;
  Host::SelectDevice(kv);
  kv->commControlState = Korvel::kStateFirmware;
  if (kv->menuContainer) kv->menuContainer->setEnabled(false);
  targetHasVantor = kv->hasVantor;
  targetHWVersion = kv->hwVersion;
  vantorSerialNumber = kv->vantorSerialNumber;
  vantorHWVersion = kv->vantorHWVersion;

  LoadSoftwareWindow* window = LoadSoftwareWindow::instance();
  window->StatusTextStatic->clear();
  window->setWindowTitle(QStringLiteral("Update Software for ") + kv->name);
  window->ShowDevice(kv->modelNumber, kv->serialNumber, kv->hwVersion, kv->swVersion);
  window->StatusTextStatic->clear();
  state = kIdle;
  Host::ShowMainWindow(false);
  window->BringToFront();
}

void StartProgram() {
  // A failed or cancelled choice leaves no script to run.
  if (softwareFile.isEmpty() || programScript.isEmpty() || programLength < 1) {
    HalvCore::Log(3, QStringLiteral("ProgramFirmware.StartProgram(): no software file has been accepted."));
    return;
  }
  HalvCore::Log(1, QStringLiteral("Programming Korvel with SN: ") + programSerialNumber);
  if (LoadSoftwareWindow* window = LoadSoftwareWindow::existing()) window->ShowRunning();
  UpdateProgress(-1);
  SetStatus(QStringLiteral("Starting"));
  Log(QStringLiteral("Update started."));
  programIndex = 0;
  hexIndex = 0;
  state = kStart;
}

void Manager(const std::shared_ptr<Korvel>& kv) {
  if (!kv || managerRunning) return;
  managerRunning = true;
  struct Done {
    ~Done() { managerRunning = false; }
  } done;

  if (!Host::IsSelected(kv)) {
    HalvCore::Log(3, QStringLiteral("KV Wasn't selected!"));
    Host::SetSelectedDevice(kv);
  }
  switch (state) {
    case kStart: stepStart(kv); break;
    case kEnterKernel: stepEnterKernel(kv); break;
    case kVantorUpdateEnterKBoot: stepVantorEnterKBoot(kv); break;
    case kVantorUpdateProgram: stepVantorProgram(); break;
    case kKernelReady:
      HalvCore::Log(1, QStringLiteral("ProgramFirmware.Manager(): Ready in Kernel."));
      state = kExecuteStep;
      break;
    case kExecuteStep: stepExecute(kv); break;
    case kPause: stepPause(kv); break;
    case kSendRecord: stepSendRecord(kv); break;
    case kResetPause: stepResetPause(kv); break;
    // Waiting for an event from the link, or idle.
    default: break;
  }
}

void NextStep() {
  HalvCore::Log(1, QStringLiteral("ProgramFirmware.NextStep()"));
  ++programIndex;
}

void Abort() {
  programSerialNumber.clear();
  if (LoadSoftwareWindow* window = LoadSoftwareWindow::existing()) window->Leave();
  Host::RebuildDevices();
  Host::DetectionEnable();
  Host::ShowMainWindow(true);
  // No step of this update may run again: the next one starts from idle.
  state = kIdle;
}

void Cancel() { Abort(); }

}  // namespace ProgramFirmware
