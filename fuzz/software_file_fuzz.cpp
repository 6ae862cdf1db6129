// Software files (".msf"): the bytes of a file the user chooses, through the
// reader's own entry points as the firmware-loading window and the update
// engine call them: the check against the device (ParseFile, with its
// S-record check), the S-record block (HexLoad) and the co-processor part
// (CheckForVantorUpdate, which writes the extracted image).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

#include "core/HalvCore.h"
#include "firmware/ProgramFirmware.h"
#include "platform/Dialogs.h"

namespace {
// The shared fuzz set-up may have made the application and the home already;
// what is missing is made on the first input.
QString inputPath() {
  static int argc = 1;
  static char name[] = "software_file_fuzz";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
  static QTemporaryDir work;
  return QDir(work.path()).filePath(QStringLiteral("update.msf"));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = inputPath();
  HalvCore::logLevel = 4;  // quiet: the reader logs every refusal at level 3
  Dialogs::setInstance(std::make_unique<ScriptedDialogs>());
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  namespace PF = ProgramFirmware;
  PF::softwareFile = path;
  // The first byte picks the device the file is checked against.
  PF::targetHasVantor = size > 0 && (data[0] & 1);
  PF::targetHWVersion = size > 0 && (data[0] & 2) ? QStringLiteral("B") : QString();
  PF::ParseFile();
  PF::HexLoad(QStringLiteral("hex"));
  PF::CheckForVantorUpdate(QStringLiteral("1.0"));
  Dialogs::setInstance(nullptr);
  return 0;
}
