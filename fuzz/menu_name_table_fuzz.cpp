// The menu-name-and-icon table (Resources/menuNameIconMap.json): its text as
// the application reads it at start-up, through MenuEnhancer::Init, then the
// names and icons the menu list asks for.
#include "FuzzSupport.h"
#include "core/MenuEnhancer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MenuEnhancer::Init(QString::fromUtf8(fuzz::bytes(data, size)));
  for (const QString& name : {QStringLiteral("Video"), QStringLiteral("Audio"), QStringLiteral("?")}) {
    MenuEnhancer::GetProperName(name);
    MenuEnhancer::GetIcon(name);
  }
  fuzz::settle();
  return 0;
}
