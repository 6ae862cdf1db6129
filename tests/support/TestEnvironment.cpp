#include "TestEnvironment.h"

#include "platform/Dialogs.h"

void finishTestEnvironment() {
  finishCoreTestEnvironment();
  // A real modal box would wait for a click that never comes; unscripted
  // dialogs get their default answer.
  Dialogs::setInstance(std::make_unique<ScriptedDialogs>());
}
