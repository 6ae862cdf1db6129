#include "kbootModule.h"

namespace kbootModule {
namespace {
std::weak_ptr<Korvel> target;
}

void Init() {}

void manualStart(const std::shared_ptr<Korvel>& device) { target = device; }
}  // namespace kbootModule
