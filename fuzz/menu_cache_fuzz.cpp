// Menu-cache files: a file of the cache folder, through the reader the link's
// cache step uses for a real device (Korvel::MenuCacheRead), then the panel
// built from what it read, as that step does.
#include <QFile>
#include <memory>

#include "FuzzSupport.h"
#include "device/link/Korvel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = fuzz::writeInput(QStringLiteral("X1_2.1_B.cached.json"), data, size);
  {
    auto kv = std::make_shared<Korvel>();
    // The panel exists before the cache is read; a simulated start makes it without a transport.
    kv->simulated = true;
    kv->Startup();
    // What the device itself reported before the cache step.
    kv->modelNumber = QStringLiteral("X1");
    kv->modelName = QStringLiteral("Mixer");
    kv->swVersion = QStringLiteral("2.1");
    kv->hwVersion = QStringLiteral("B");
    if (kv->MenuCacheRead(path, false)) {
      kv->BuildInterface();
      kv->commControlState = Korvel::kStateRefresh;
    }
    kv->Close(false);
  }
  fuzz::settle();
  return 0;
}
