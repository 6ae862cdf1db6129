#include "LiveObjects.h"

#include <QObject>
#include <algorithm>
#include <atomic>

// Qt calls the functions at these slots from every QObject's constructor and
// destructor (the hooks that debugging tools use).
extern Q_DECL_IMPORT quintptr qtHookData[];

namespace {
enum HookIndex { kHookAddQObject = 3, kHookRemoveQObject = 4 };
using ObjectHook = void (*)(QObject*);

std::atomic<qint64> live{0};
ObjectHook previousAdd = nullptr;
ObjectHook previousRemove = nullptr;

void added(QObject* object) {
  live.fetch_add(1, std::memory_order_relaxed);
  if (previousAdd) previousAdd(object);
}

void removed(QObject* object) {
  live.fetch_sub(1, std::memory_order_relaxed);
  if (previousRemove) previousRemove(object);
}

// Before main, so objects made before the crash reporter starts count too.
const bool installed = [] {
  previousAdd = reinterpret_cast<ObjectHook>(qtHookData[kHookAddQObject]);
  previousRemove = reinterpret_cast<ObjectHook>(qtHookData[kHookRemoveQObject]);
  qtHookData[kHookAddQObject] = reinterpret_cast<quintptr>(&added);
  qtHookData[kHookRemoveQObject] = reinterpret_cast<quintptr>(&removed);
  return true;
}();
}  // namespace

namespace LiveObjects {
qint64 count() { return installed ? std::max<qint64>(live.load(std::memory_order_relaxed), 0) : 0; }
}  // namespace LiveObjects
