// The runtime's own declaration first: the compiler would otherwise declare
// __cxa_throw implicitly, with other parameter types, at the first throw.
#include <cxxabi.h>
#include <dlfcn.h>

#include "ThrowSite.h"

#include "Backtrace.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVEL_THROW_HOOK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVEL_THROW_HOOK 0
#endif
#endif
#ifndef KORVEL_THROW_HOOK
#define KORVEL_THROW_HOOK 1
#endif

namespace {
constexpr int kKeptThrows = 4;
constexpr int kThrowFrames = 48;

struct Throw {
  const void* object = nullptr;
  int count = 0;
  void* frames[kThrowFrames];
};

// A small ring per thread: a throw inside a destructor during unwinding, or
// a nested throw and catch, must not lose the outer exception's record.
struct Throws {
  Throw kept[kKeptThrows];
  int next = 0;
};
thread_local Throws throws;
}  // namespace

namespace ThrowSite {
std::vector<void*> framesOf(const void* object) {
  const Throw* latest = &throws.kept[(throws.next + kKeptThrows - 1) % kKeptThrows];
  const Throw* chosen = latest;
  for (const Throw& t : throws.kept)
    if (object && t.object == object && t.count > 0) chosen = &t;
  return std::vector<void*>(chosen->frames, chosen->frames + chosen->count);
}
}  // namespace ThrowSite

#if KORVEL_THROW_HOOK
// Stands in front of the C++ runtime's own __cxa_throw (the executable's
// definition comes first in symbol lookup), records the stack and passes on.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* object, std::type_info* type, void (_GLIBCXX_CDTOR_CALLABI* destroy)(void*)) {
  using RealThrow = void (*)(void*, std::type_info*, void (_GLIBCXX_CDTOR_CALLABI*)(void*));
  static const RealThrow real = reinterpret_cast<RealThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
  Throw& slot = throws.kept[throws.next];
  throws.next = (throws.next + 1) % kKeptThrows;
  slot.object = object;
  // The stack begins at the throw statement, not in this hook.
  slot.count = Backtrace::capture(slot.frames, kThrowFrames, 1);
  real(object, type, destroy);
  __builtin_unreachable();
}
}  // namespace __cxxabiv1
#endif
