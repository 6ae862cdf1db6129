// Simulator files, in both formats (JSON, and the older line format, which is
// converted on reading): through Korvel::SimulatorLoad as the application
// loads a simulated device, then the panel built from it, as its first
// selection builds it.
#include <QFile>
#include <exception>
#include <memory>

#include "FuzzSupport.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fuzz::writeInput(QStringLiteral("Fuzz Korvel.sim"), data, size);
  {
    auto kv = std::make_shared<Korvel>(nullptr);
    bool loaded = false;
    // The application takes an error escaping the reader as a file that gave no device.
    try {
      loaded = kv->SimulatorLoad(path, false);
    } catch (const std::exception& error) {
      HalvCore::Log(3, QStringLiteral("LoadSimulatedKorvel(): ") + QString::fromLocal8Bit(error.what()));
    }
    if (loaded) {
      kv->simulated = true;
      kv->Startup();
      kv->BuildInterface();
    }
    kv->Close(false);
  }
  // The older format's conversion, written beside the file.
  QFile::remove(path.left(path.size() - 4) + QStringLiteral(".json.sim"));
  fuzz::settle();
  return 0;
}
