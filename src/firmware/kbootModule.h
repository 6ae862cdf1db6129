#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class Korvel;
class kbootWindow;

// The KBOOT programmer: programs the co-processor of a device that sits in
// NXP's Kinetis bootloader, one run of the vendor's "blhost" tool per step,
// and stamps the co-processor's serial number and hardware version. The
// firmware update calls programModule; the programmer window (opened by a
// double-click on a bootloader-mode device) runs mfgProgramModule.
namespace kbootModule {

// One tool command: the arguments the tool receives, and the text the
// console echoes (the arguments joined by blanks, the image path quoted).
struct BLHostCommand {
  QStringList arguments;
  QString commandText;
};

// The bootloader's USB identity, the first two arguments of every command.
inline const QString kUsbSelector = QStringLiteral("-u");
inline const QString kBootloaderUsbIds = QStringLiteral("0x15a2,0x0073");
// Flash addresses of the two stamps.
inline const QString kSerialNumberAddress = QStringLiteral("0x0001FF00");
inline const QString kHWVersionAddress = QStringLiteral("0x0001FF10");

BLHostCommand CheckCommand();
BLHostCommand EraseCommand();
BLHostCommand ImageCommand(const QString& imagePath);
BLHostCommand SerialNumberCommand(const QString& serial);
BLHostCommand HWVersionCommand(const QString& hwVersion);
BLHostCommand ResetCommand();
// "{{" + the text's bytes and a zero byte in upper-case hex + "}}".
QString StampData(const QString& text);

// The tool: "blhost" in the resource folder.
QString ToolPath();
// Runs the tool once; its output (exit code 0) or "Error code: " + the code.
QString performBLHostCommand(const BLHostCommand& command);
// The callers' failure test: "Error Code:" anywhere, in any letter case.
bool ResultFailed(const QString& result);

// The automatic sequence; true when every step passed.
bool programModule(const QString& imagePath, const QString& serial, const QString& hwVersion);
// The by-hand sequence, reporting in the programmer window.
void mfgProgramModule();
// True when exactly one registered device is in bootloader mode.
bool deviceCheck(const std::shared_ptr<Korvel>& device);
// Opens a new programmer window modally (after deviceCheck).
void manualStart(const std::shared_ptr<Korvel>& device);
// Start-up hook; there is nothing to prepare.
void Init();

// ---- Module state: written by the window's handlers, read by the sequences.
inline QPointer<kbootWindow> kbootWin;
inline QString localFilePath;
inline QString fileURL;
inline QString serialNumber;
inline QString hwVersion;

// The pauses of the two sequences, in milliseconds.
inline constexpr int kPauseBeforeEraseMs = 100;
inline constexpr int kPauseShortMs = 250;
inline constexpr int kPauseBeforeStepMs = 500;
inline constexpr int kPauseLongMs = 1000;

}  // namespace kbootModule
