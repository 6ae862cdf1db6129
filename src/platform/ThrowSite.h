#pragma once
#include <vector>

// Where exceptions were made. Every throw records the stack at the throw
// statement (the last few throws of each thread are kept), so a handler far
// up the stack, after the unwinding, can still tell where its exception came
// from. Builds with the address sanitizer keep no record: the sanitizer
// watches throws itself.
namespace ThrowSite {
// The return addresses recorded when the exception object at `object` was
// thrown on this thread; the most recent throw's when that object is not
// known (or null); empty when nothing was recorded.
std::vector<void*> framesOf(const void* object);
}  // namespace ThrowSite
