// Starting and stopping Framepicker for a device: the toolbar switch and the
// menu command.
#include "FramepickerIPC.h"

namespace FramepickerIPC {

void SelectorActivate(const std::shared_ptr<Korvel>& device) {
  taviAppStatus = kStarting;
  activeTavi = device;
}

void SelectorDeactivate() {
  activeTavi.reset();
  QuitSelectionHelperApp();
}

}  // namespace FramepickerIPC
