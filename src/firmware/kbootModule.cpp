/*
 * Builds the blhost command lines, runs them one at a time and judges each by the text it returns.
 * Two sequences use the same steps in the same order: erase, image, serial number, hardware
 * version, reset. programModule takes its values as arguments and logs a failure, while
 * mfgProgramModule takes them from the module state and reports in the window. Both stop at the
 * first failed step. The window pointer is shared and may be null, in which case console output is
 * dropped and the commands still run.
 */
#include "kbootModule.h"

#include <QDir>

#include "BLHostRunner.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "core/MemoryBlockOperations.h"
#include "device/link/Korvel.h"
#include "platform/Dialogs.h"
#include "windows/kbootWindow.h"

namespace kbootModule {
namespace {
const QString kToolName = QStringLiteral("blhost");
const QString kLineEnd = QStringLiteral("\n");
const QString kErrorCodePrefix = QStringLiteral("Error code: ");
const QString kFailureMark = QStringLiteral("Error Code:");

// Puts the USB selector and ids before the given arguments, so each command addresses the
// bootloader the same way. The joined text is for the echo only; the run receives the list, where
// the argument boundaries are kept.
BLHostCommand command(const QStringList& tail) {
  BLHostCommand c;
  c.arguments = QStringList{kUsbSelector, kBootloaderUsbIds} + tail;
  c.commandText = c.arguments.join(QLatin1Char(' '));
  return c;
}

void toConsole(const QString& text) {
  if (kbootWin) kbootWin->Log2Console(text);
}

// The window's status, shown at once: the sequence holds the event loop
// between its steps, so a later repaint would come too late.
void showStatus(const QString& text) {
  // kbootWin is a QPointer and turns null when the window is destroyed, so each use tests it
  // afresh.
  if (!kbootWin) return;
  kbootWin->SetStatus(text);
  kbootWin->RedrawNow();
}

void pause(int milliseconds) { BLHostRunner::instance().pause(milliseconds); }

// One step of the automatic sequence: the pause, the run, and on failure the
// step's log line.
bool automaticStep(int pauseMs, const BLHostCommand& step, const QString& failureLine) {
  pause(pauseMs);
  const QString result = performBLHostCommand(step);
  if (!ResultFailed(result)) return true;
  HalvCore::Log(3, failureLine + result);
  return false;
}

// The by-hand sequence's answer to a failed step.
void manualFailure(const QString& status, const QString& consoleText) {
  Dialogs::instance().beep();
  if (!kbootWin) return;
  kbootWin->SetStatus(status);
  kbootWin->Log2Console(consoleText);
  kbootWin->ShowDoneButton(QStringLiteral("Failed!"));
}

bool manualRunning = false;
}  // namespace

BLHostCommand CheckCommand() { return command({QStringLiteral("get-property"), QStringLiteral("1")}); }
BLHostCommand EraseCommand() { return command({QStringLiteral("flash-erase-all-unsecure")}); }

BLHostCommand ImageCommand(const QString& imagePath) {
  // The path is one argument exactly as held; only the echo quotes it. A
  // relative path typed by the user is made absolute, so that a path
  // beginning with "-" can never be taken for an option of the tool.
  const QString path =
      imagePath.isEmpty() || QDir::isAbsolutePath(imagePath) ? imagePath : QDir::currentPath() + QLatin1Char('/') + imagePath;
  // The echo text that command() made is replaced to show the quotes. With the current directory
  // /work, fw.bin is passed as /work/fw.bin and echoed as "/work/fw.bin" in quotes. An empty path
  // stays empty and does not become the directory.
  BLHostCommand c = command({QStringLiteral("flash-image"), path});
  c.commandText = QStringList{kUsbSelector, kBootloaderUsbIds, QStringLiteral("flash-image")}.join(QLatin1Char(' ')) +
                  QStringLiteral(" \"") + path + QLatin1Char('"');
  return c;
}

// Example: the text A1 becomes {{413100}}, where 41 and 31 are the characters and 00 ends the
// string.
QString StampData(const QString& text) {
  return QStringLiteral("{{") +
         MemoryBlockOperations::HexString(MemoryBlockOperations::StringToCStringAsMemoryBlock(text)) +
         QStringLiteral("}}");
}

// The hardware version is stamped 16 bytes further on, so a serial number has room for 15 one-byte
// characters and its zero byte.
BLHostCommand SerialNumberCommand(const QString& serial) {
  return command({QStringLiteral("write-memory"), kSerialNumberAddress, StampData(serial)});
}

BLHostCommand HWVersionCommand(const QString& hw) {
  return command({QStringLiteral("write-memory"), kHWVersionAddress, StampData(hw)});
}

BLHostCommand ResetCommand() { return command({QStringLiteral("reset")}); }

QString ToolPath() { return QDir(HalvCore::GetAppResourceFolder()).absoluteFilePath(kToolName); }

// Ignoring case matters: performBLHostCommand writes "Error code:" with a small c, and the mark
// has a capital. The mark is also found in the tool's own output after exit code 0.
bool ResultFailed(const QString& result) { return result.contains(kFailureMark, Qt::CaseInsensitive); }

// Echoes the command, runs it to its end or the time limit, and shows the result in the console.
// The returned text is the sole sign of success or failure, so callers must pass it to
// ResultFailed.
QString performBLHostCommand(const BLHostCommand& step) {
  const QString tool = QDir::toNativeSeparators(ToolPath());
  toConsole(QStringLiteral("> ") + tool + QLatin1Char(' ') + step.commandText + kLineEnd);

  const BLHostRunner::Result run = BLHostRunner::instance().run(tool, step.arguments, BLHostRunner::timeoutMs());
  if (!run.failure.isEmpty()) {
    // Said besides the bare exit code, so that a missing tool or a hung one
    // is not a riddle; the tool is the user's to supply.
    QString said = QStringLiteral("The KBOOT tool ") + run.failure + QLatin1Char('.');
    // Only these two exit codes point to the tool file itself, so the advice on where to put it is
    // left out for other failures.
    if (run.exitCode == BLHostRunner::kExitNotFound || run.exitCode == BLHostRunner::kExitNotExecutable)
      said += QStringLiteral(" Put NXP's blhost tool, executable, into ") +
              QDir::toNativeSeparators(HalvCore::GetAppResourceFolder()) + QLatin1Char('.');
    HalvCore::Log(3, QStringLiteral("kbootModule.performBLHostCommand(): ") + said);
    toConsole(said + kLineEnd);
  }
  // On a non-zero exit code the tool's output is discarded and only the number is returned: exit
  // code 1 gives "Error code: 1".
  const QString result = run.exitCode == 0 ? QString::fromLocal8Bit(run.output)
                                           : kErrorCodePrefix + QString::number(run.exitCode);
  toConsole(result);
  return result;
}

// Each step runs only if the one before it passed, so a failure after the erase leaves the flash
// without a complete image and stamps. The erase must come first, since it would wipe the image
// and both stamps. The pauses of a full pass add up to 3350 ms.
bool programModule(const QString& imagePath, const QString& serial, const QString& hw) {
  if (!automaticStep(kPauseBeforeEraseMs, EraseCommand(), QStringLiteral("flash-erase-all-unsecure failed: ")))
    return false;
  if (!automaticStep(kPauseBeforeStepMs, ImageCommand(imagePath), QStringLiteral("flash-image failed: ")))
    return false;
  if (!automaticStep(kPauseBeforeStepMs, SerialNumberCommand(serial),
                     QStringLiteral("write-memory serialNumber @ 0x0001FF00 failed: ")))
    return false;
  if (!automaticStep(kPauseShortMs, HWVersionCommand(hw), QStringLiteral("write-memory hwVersion @ 0x0001FF10 failed: ")))
    return false;
  if (!automaticStep(kPauseLongMs, ResetCommand(), QStringLiteral("reset failed: "))) return false;
  // Gives the device time to restart before the caller goes on.
  pause(kPauseLongMs);
  return true;
}

void mfgProgramModule() {
  // The runs wait without taking user input, but a second press queued
  // before the first run began must not start a sequence inside this one.
  if (manualRunning) return;
  manualRunning = true;
  // The destructor clears the flag on every way out, including the early returns below; a flag
  // left set would block each later press.
  struct Done {
    ~Done() { manualRunning = false; }
  } done;

  showStatus(QStringLiteral("Erasing"));
  pause(kPauseBeforeEraseMs);
  // manualFailure returns nothing, so this return both reports the failure and ends the sequence.
  if (ResultFailed(performBLHostCommand(EraseCommand())))
    return manualFailure(QStringLiteral("Failed to Erase!"), QStringLiteral("Failed to Erase!"));

  showStatus(QStringLiteral("Erased"));
  pause(kPauseShortMs);
  showStatus(QStringLiteral("Writing Image"));
  pause(kPauseShortMs);
  // The path and the two stamp texts are read from the module state when their step is reached,
  // not copied at the start.
  if (ResultFailed(performBLHostCommand(ImageCommand(localFilePath))))
    return manualFailure(QStringLiteral("Failed to Write Image"), kLineEnd + QStringLiteral("Failed to Write Image!"));

  pause(kPauseShortMs);
  showStatus(QStringLiteral("Serializing"));
  pause(kPauseShortMs);
  if (ResultFailed(performBLHostCommand(SerialNumberCommand(serialNumber))))
    return manualFailure(QStringLiteral("Failed to Serialize"), kLineEnd + QStringLiteral("Failed to Serialize"));

  pause(kPauseShortMs);
  if (ResultFailed(performBLHostCommand(HWVersionCommand(hwVersion))))
    return manualFailure(QStringLiteral("Failed to Serialize"), kLineEnd + QStringLiteral("Failed to Serialize"));

  pause(kPauseLongMs);
  if (ResultFailed(performBLHostCommand(ResetCommand())))
    return manualFailure(QStringLiteral("Failed to Reset"), kLineEnd + QStringLiteral("Failed to reset!"));

  pause(kPauseLongMs);
  // The window may have gone during the runs and pauses; the device is already programmed, so only
  // the closing report is skipped.
  if (!kbootWin) return;
  kbootWin->ClearFocus();
  showStatus(QStringLiteral("Programming Complete"));
  kbootWin->ShowDoneButton(QStringLiteral("Done"));
}

// Counts the bootloader-mode devices among all connected ones and ignores its argument. Exactly
// one is required because the commands select by USB ids alone, which cannot tell two such devices
// apart. Without an application object the count is zero, and the user gets the message for no
// device.
bool deviceCheck(const std::shared_ptr<Korvel>&) {
  qint64 inBootloader = 0;
  if (App* app = theApp())
    for (const std::shared_ptr<Korvel>& kv : app->connectedKorvels)
      if (kv && kv->kboot) ++inBootloader;
  if (inBootloader == 1) return true;
  Dialogs::message(inBootloader == 0
                       ? QStringLiteral("Error: No KBOOT device connected.")
                       : QStringLiteral("Error: Cannot program KBOOT device, more than one KBOOT device is connected."));
  return false;
}

void manualStart(const std::shared_ptr<Korvel>& device) {
  if (kbootWin) {
    kbootWin->close();
    // Deletion waits for the event loop, so the pointer is cleared by hand before the new window
    // takes its place.
    kbootWin->deleteLater();
    kbootWin = nullptr;
  }
  kbootWin = new kbootWindow();
  if (!deviceCheck(device)) return;
  kbootWin->SetStatus(QStringLiteral("Manual"));
  kbootWin->ShowModal();
}

void Init() {}

}  // namespace kbootModule
