// The software file: choosing it, checking it against the device, loading
// its S-record block and cutting out the co-processor image.
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "FirmwareTemp.h"
#include "ProgramFirmware.h"
#include "SoftwareFile.h"
#include "core/FileTypes.h"
#include "core/HalvCore.h"
#include "core/JsonRead.h"
#include "platform/Dialogs.h"
#include "update/UpdaterEngine.h"

namespace ProgramFirmware {
namespace {
using SoftwareFile::IsLine;
using SoftwareFile::LineStream;

const QString kVantorImageName = QStringLiteral("vantor-update.s19");
const QString kHexBlock = QStringLiteral("hex");
const QString kLineEnd = QStringLiteral("\r\n");

// The checks in ParseFile run in sequence and a later failure overwrites an earlier code, so the
// last one to fail picks the message. Codes 2 and 3 report an incompatible file, 4 and 5 a damaged
// script.
enum ParseCode { kParsed = 1, kNoVantorSupport = 2, kHardwareNotListed = 3, kScriptDamaged = 4, kBadScriptLine = 5 };

QString fileName() { return QFileInfo(softwareFile).fileName(); }

// The lines of the chosen file; nothing, with a level-3 line, when it
// cannot be read or is larger than a software file can be.
std::optional<LineStream> openSoftwareFile(const QString& caller) {
  if (softwareFile.isEmpty()) return std::nullopt;
  SoftwareFile::Read read = SoftwareFile::ReadLines(softwareFile);
  if (!read.ok) {
    HalvCore::Log(3, QStringLiteral("ProgramFirmware.") + caller + QStringLiteral("(): File: ") + fileName() +
                         QStringLiteral(" cannot be read: ") + read.error);
    return std::nullopt;
  }
  return LineStream(std::move(read.lines));
}

// The lines of the block that begins with "start " + name, up to its "end";
// nothing when the block is missing or not closed.
std::optional<QStringList> readBlock(LineStream& in, const QString& name) {
  // The search starts where the stream stands and the empty loop consumes lines up to and
  // including the marker. A block closed at once gives an empty list, which differs from nothing.
  const QString begin = QStringLiteral("start ") + name;
  while (!in.atEnd() && !IsLine(in.readLine(), begin)) {
  }
  if (in.atEnd()) return std::nullopt;
  QStringList block;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (IsLine(line, QStringLiteral("end"))) return block;
    block.append(line);
  }
  return std::nullopt;
}

// On success the stream stands on the line after the marker; on failure it is used up. Successive
// calls therefore find markers only in file order.
bool AdvanceTextInputStreamToLine(LineStream& in, const QString& marker) {
  while (!in.atEnd())
    if (IsLine(in.readLine(), marker)) return true;
  return false;
}

// Consumes the marker but leaves it out of the text, and ends every line with CR LF: lines "A" and
// "B" give "A\r\nB\r\n". Without the marker the gathered text is dropped, so a cut-off block looks
// the same as an empty one.
QString ReadTextInputStreamToLine(LineStream& in, const QString& marker) {
  QString text;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (IsLine(line, marker)) return text;
    text += line + kLineEnd;
  }
  return QString();
}

// The S-record block must be one the device can take whole before anything
// is sent: a bad record found at "hexdump" would strand the device, erased,
// in its kernel. Empty when good; else what is wrong and where.
QString checkRecords(const QStringList& lines, bool scriptSendsRecords) {
  LineStream in(lines);
  const QString begin = QStringLiteral("start ") + kHexBlock;
  while (!in.atEnd() && !IsLine(in.readLine(), begin)) {
  }
  // A file without the block passes only when its script has no "hexdump" step. A marker on the
  // very last line counts as no block.
  if (in.atEnd()) return scriptSendsRecords ? QStringLiteral("no \"start hex\" block") : QString();
  qsizetype records = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (IsLine(line, QStringLiteral("end")))
      return records < 2 && scriptSendsRecords ? QStringLiteral("fewer than two S-records") : QString();
    // Records are checked even if the script never sends them, and the first bad one ends the
    // check.
    const QString wrong = SoftwareFile::CheckSRecord(line);
    if (!wrong.isEmpty()) return QStringLiteral("S-record at line %1: ").arg(in.lineNumber()) + wrong;
    ++records;
  }
  return QStringLiteral("the S-record block has no \"end\"");
}
}  // namespace

QString vantorUpdateFile() { return FirmwareTemp::filePath(kVantorImageName); }

bool ProgramStep::stringToStep(const QString& line) {
  const QStringList fields = line.split(QLatin1Char(' '));
  // Splitting an empty line still yields one empty field, so the count alone would let it through.
  // "pause 5" gives a command and an argument, "erase" a command with an empty argument; two
  // blanks in a row make three fields and are refused.
  if (line.isEmpty() || fields.size() > 2) return false;
  command = fields.at(0);
  argument = fields.size() > 1 ? fields.at(1) : QString();
  return true;
}

bool LoadFile() {
  softwareFile = Dialogs::instance().openFile(QStringLiteral("Choose a Korvel Software File\u2026"),
                                              {FileTypes::moduleSoftwareFile().nameFilter()});
  return !softwareFile.isEmpty();
}

// Expects the script up to "endscript", then "vstart", then the hardware lines up to "end"; the
// S-record block is looked for separately. softwareFile, targetHWVersion and targetHasVantor must
// be set beforehand. Only success leaves a script in programScript.
bool ParseFile() {
  supportedHW.clear();
  programScript.clear();
  programLength = -1;
  int code = kParsed;

  SoftwareFile::Read read = SoftwareFile::ReadLines(softwareFile);
  if (!read.ok) {
    HalvCore::Log(3, QStringLiteral("File: ") + fileName() + QStringLiteral(" cannot be read: ") + read.error);
    // Later checks may overwrite this code, but with the loop skipped endscriptRead stays false,
    // so an unreadable file ends up reported as a damaged script.
    code = kBadScriptLine;
  }
  LineStream in(read.lines);

  bool endscriptRead = false;
  bool sendsRecords = false;
  while (read.ok && !in.atEnd()) {
    const QString line = in.readLine();
    // A fresh step for each line: after a refused line its command is empty and cannot pass for
    // "hexdump". A refused line does not stop the loop, so the stream still reaches "endscript"
    // and the hardware list behind it.
    ProgramStep step;
    if (step.stringToStep(line))
      programScript.append(step);
    else
      code = kBadScriptLine;
    if (IsLine(step.command, QStringLiteral("hexdump"))) sendsRecords = true;
    if (IsLine(line, QStringLiteral("endscript"))) {
      endscriptRead = true;
      break;
    }
  }
  // This is the index of the last step, not the count, and "endscript" is itself stored as a step.
  // "reset" and "endscript" give 1; "endscript" alone gives 0 and is rejected as having nothing to
  // run.
  programLength = programScript.size() - 1;
  if (programLength < 1) code = kScriptDamaged;
  // "vstart" must directly follow "endscript"; reading it here also keeps it out of the hardware
  // list.
  if (!IsLine(in.readLine(), QStringLiteral("vstart"))) code = kScriptDamaged;

  QStringList hardware;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (IsLine(line, QStringLiteral("end"))) break;
    hardware.append(line);
  }
  // The tests below look for a substring anywhere in this joined text, ignoring case. The
  // separator keeps a version from matching across the end of one line and the start of the next.
  supportedHW = hardware.join(QLatin1Char('\r'));
  if (!supportedHW.contains(targetHWVersion, Qt::CaseInsensitive)) code = kHardwareNotListed;
  if (targetHasVantor && !supportedHW.contains(QStringLiteral("VantorSupport"), Qt::CaseInsensitive))
    code = kNoVantorSupport;

  if (code == kParsed) {
    const QString wrong = checkRecords(read.lines, sendsRecords);
    if (!wrong.isEmpty()) {
      HalvCore::Log(3, QStringLiteral("File: ") + fileName() + QStringLiteral(": ") + wrong);
      code = kBadScriptLine;
    }
  }
  // A file cut short before its "endscript" is damaged whatever else it holds.
  if (!endscriptRead) code = kBadScriptLine;

  if (code == kParsed) {
    HalvCore::Log(1, QStringLiteral("File: ") + fileName() + QStringLiteral(" was parsed without errors."));
    return true;
  }
  // A rejected file must not leave steps that could be run; supportedHW keeps what was read.
  programScript.clear();
  programLength = -1;
  if (code == kNoVantorSupport || code == kHardwareNotListed) {
    HalvCore::Log(3, QStringLiteral("File: ") + fileName() + QStringLiteral(" appears to be incompatible with this Korvel."));
    Dialogs::message(QStringLiteral("The software file ") + fileName() + QStringLiteral(" is incompatible with this Korvel."));
  } else {
    HalvCore::Log(3, QStringLiteral("File: ") + fileName() + QStringLiteral(" contained errors in its script."));
    Dialogs::message(QStringLiteral("The programming script of the software file ") + fileName() +
                     QStringLiteral(" appears to be damaged."));
  }
  return false;
}

// Fills hexCode with the records that the engine sends by hexIndex. Both results are reset first,
// so a failed load never leaves an earlier file's records behind.
bool HexLoad(const QString& blockName) {
  hexLength = 0;
  hexCode.clear();
  if (softwareFile.isEmpty()) {
    HalvCore::Log(3, QStringLiteral("Software File not specified."));
    return false;
  }
  std::optional<LineStream> in = openSoftwareFile(QStringLiteral("HexLoad"));
  std::optional<QStringList> block = in ? readBlock(*in, blockName) : std::nullopt;
  if (block) hexCode = *block;
  // Again the index of the last record: three records give 2, which is why the refusal message
  // adds 1 for the total. At least two records are needed, the same limit checkRecords applies.
  hexLength = hexCode.size() - 1;
  if (!block || hexLength < 1) {
    hexCode.clear();
    HalvCore::Log(3, QStringLiteral("Software file incorrectly formatted."));
    return false;
  }
  return true;
}

// True means a newer image now lies in vantorUpdateFile(); false covers both "nothing newer" and
// every failure.
bool CheckForVantorUpdate(const QString& currentVantorVersion) {
  if (softwareFile.isEmpty()) return false;
  std::optional<LineStream> in = openSoftwareFile(QStringLiteral("CheckForVantorUpdate"));
  // Emptied on every call, whether an update follows or not.
  const QString image = vantorUpdateFile();
  QString writeError;
  // Emptying comes before the file is even tested for being readable, so an early exit cannot
  // leave the image of a previously chosen file in place.
  if (image.isEmpty() || !FirmwareTemp::WriteFile(image, QByteArray(), &writeError)) {
    HalvCore::Log(3, QStringLiteral("ProgramFirmware.CheckForVantorUpdate(): cannot write ") + kVantorImageName +
                         QStringLiteral(": ") + writeError);
    return false;
  }
  if (!in || !AdvanceTextInputStreamToLine(*in, QStringLiteral("startVantorHeader"))) return false;

  // The header comes from a file anyone can hand us: read it as every other
  // outside JSON is read, depth-bounded.
  const QByteArray header = ReadTextInputStreamToLine(*in, QStringLiteral("endVantorHeader")).toUtf8();
  const nlohmann::json parsed = JsonRead::Parse<nlohmann::json>(header);
  const auto found = parsed.is_object() ? parsed.find("version") : parsed.end();
  if (!parsed.is_object() || found == parsed.end() || !(found->is_string() || found->is_number())) {
    HalvCore::Log(3, QStringLiteral("ProgramFirmware.CheckForVantorUpdate(): the co-processor header has no version."));
    return false;
  }
  // A string is taken by value because dump() would keep its quotes; a number such as 3.1 has none
  // and becomes "3.1".
  const QString version = QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
  if (!UpdaterEngine::VersionIsNewer(currentVantorVersion, version)) return false;

  Dialogs::message(QStringLiteral("Updating to Vantor Version ") + version);
  // The search goes on from behind "endVantorHeader", so the image block has to follow the header
  // in the file.
  if (!AdvanceTextInputStreamToLine(*in, QStringLiteral("startVantorHex"))) return false;
  const QString text = ReadTextInputStreamToLine(*in, QStringLiteral("endVantorHex"));
  // Catches both an empty image block and one without its end marker, before anything is written.
  if (text.isEmpty()) return false;
  if (!FirmwareTemp::WriteFile(image, text.toLatin1(), &writeError)) {
    HalvCore::Log(3, QStringLiteral("ProgramFirmware.CheckForVantorUpdate(): cannot write ") + kVantorImageName +
                         QStringLiteral(": ") + writeError);
    return false;
  }
  return true;
}

}  // namespace ProgramFirmware
