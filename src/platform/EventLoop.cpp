#include "EventLoop.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
constexpr char kNoGlib[] = "QT_NO_GLIB";
// Set only when the user had not named a dispatcher; theirs stays theirs.
bool setByUs = false;
}  // namespace

int& ChooseEventDispatcher(int& argc) {
  if (qEnvironmentVariableIsEmpty(kNoGlib)) {
    qputenv(kNoGlib, QByteArrayLiteral("1"));
    setByUs = true;
  }
  return argc;
}

void RestoreEventLoopEnvironment() {
  if (!setByUs) return;
  qunsetenv(kNoGlib);
  setByUs = false;
}
