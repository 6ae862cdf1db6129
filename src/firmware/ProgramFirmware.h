#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

class Korvel;

// The firmware update engine: one update at a time, of the device whose link
// is in state 52. It has no timer of its own: the device link calls Manager
// on every link step of that device in which nothing was read or written,
// and hands it the device's acknowledgements, its return after a restart and
// the closing of its connection. It reports in the firmware-loading window
// (LoadSoftwareWindow), which only the start of an update creates.
namespace ProgramFirmware {

// ---- Engine states ---------------------------------------------------------
enum State : qint64 {
  kIdle = 0,
  kStart = 1,
  kEnterKernel = 2,
  kKernelWait = 3,
  kKernelReady = 5,
  kPause = 6,
  kExecuteStep = 7,
  kEraseWait = 8,
  kSendRecord = 9,
  kRecordAckWait = 10,
  kResetPause = 13,
  kResetWait = 14,
  kVantorUpdateEnterKBoot = 16,
  kVantorUpdateProgram = 17,
  kVantorUpdateKBootWait = 18,
  kVantorUpdateBootWait = 19,
};
// The link tests for this state to hand a bootloader device to the engine.
inline constexpr qint64 kStateWaitKBoot = kVantorUpdateKBootWait;

// One line of the programming script: a command and its argument.
class ProgramStep {
 public:
  QString command;
  QString argument;
  // Splits the line at single blanks: one or two fields fill the step
  // (true); none, or three and more, leave it as it was (false).
  bool stringToStep(const QString& line);
};

// ---- Module state (one engine per program) ---------------------------------
inline qint64 state = kIdle;
inline qint64 programIndex = -1;
inline qint64 hexIndex = 0;
inline qint64 pauseStartTicks = 0;
inline qint64 pauseUntilTicks = 0;
inline qint64 pauseCycleCount = 0;
// Serial number of the device under update; empty when no update runs.
inline QString programSerialNumber;
inline bool targetHasVantor = false;
inline QString targetHWVersion;
inline QString vantorSerialNumber;
inline QString vantorHWVersion;

// The chosen software file (a path; empty for none) and what was read of it.
inline QString softwareFile;
inline QList<ProgramStep> programScript;
inline qint64 programLength = -1;
inline QString supportedHW;
inline QStringList hexCode;
inline qint64 hexLength = 0;
// The extracted co-processor image ("vantor-update.s19"), in the private
// temporary folder.
QString vantorUpdateFile();

// ---- The software file -------------------------------------------------------
bool LoadFile();
bool ParseFile();
bool HexLoad(const QString& blockName);
bool CheckForVantorUpdate(const QString& currentVantorVersion);

// ---- Start and the state machine ------------------------------------------------
// Checks that the device can be updated, puts its link into state 52 and
// opens the firmware window.
void InitUpgrade(const std::shared_ptr<Korvel>& device, const QString& softwareFile = QString());
void StartProgram();
// One step of the engine, on every quiet link step of a device in state 52.
void Manager(const std::shared_ptr<Korvel>& device);
void NextStep();
void Abort();
void Cancel();

// ---- Events from the device link ------------------------------------------------
void EraseAckReceived(const std::shared_ptr<Korvel>& device);
void SRecAckReceived(const std::shared_ptr<Korvel>& device, quint8 code);
void GoKernelAckReceived(const std::shared_ptr<Korvel>& device);
void GoKBootAckReceived(const std::shared_ptr<Korvel>& device);
void ResetAckReceived(const std::shared_ptr<Korvel>& device);
// The device under update identified itself again (matched by serial number).
void TargetReacquired(const std::shared_ptr<Korvel>& device);
// A bootloader device appeared while the engine waits for one.
void KBootReady(const std::shared_ptr<Korvel>& device);
// The device under update has been closed.
void LostCommunication();

// ---- Progress in the firmware window (nothing while it is not open) ------------
void Log(const QString& line);
void SetStatus(const QString& text, const QString& ignored = QString());
void SetProgress(const QString& text);
void UpdateProgress(qint64 percent);

// ---- Settings ------------------------------------------------------------------
// The delay after which device discovery resumes on its own.
inline constexpr int kDetectionResumeMs = 1000;
// The reset pause: 2 seconds of system ticks.
inline constexpr qint64 kResetPauseTicks = 120;
// The pause that follows a skipped gokernel step, in seconds.
inline const QString kKernelPauseSeconds = QStringLiteral("5");

}  // namespace ProgramFirmware
