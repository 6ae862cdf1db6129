#include "UpdateFramework.h"

namespace UpdateFramework {
namespace {
Loader& replacement() {
  static Loader loader;
  return loader;
}
}  // namespace

std::unique_ptr<Updater> LoadFramework(const QString& frameworkFolder) {
  if (replacement()) return replacement()(frameworkFolder);
  return nullptr;  // not loaded: there is no such framework on this platform
}

void setLoader(Loader loader) { replacement() = std::move(loader); }
}  // namespace UpdateFramework
