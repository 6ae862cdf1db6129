#include "ProgramFirmwareHost.h"

#include "ProgramFirmware.h"
#include "app/App.h"
#include "app/MainWindow.h"
#include "platform/MsTimer.h"

namespace ProgramFirmware::Host {

void DetectionDisable() {
  if (App* app = theApp()) app->KVDetectionDisable();
}

void DetectionEnable() {
  if (App* app = theApp()) app->KVDetectionEnable();
}

void DetectionEnableLater() {
  // One pending resume for the program: a new request replaces the old one
  // (and a timer is made afresh, under whichever clock is current).
  static std::unique_ptr<MsTimer> later;
  later = MsTimer::create();
  later->setCallback(DetectionEnable);
  later->start(kDetectionResumeMs, false);
}

void SelectDevice(const std::shared_ptr<Korvel>& device) {
  if (App* app = theApp()) app->SelectKorvel(device);
}

void SetSelectedDevice(const std::shared_ptr<Korvel>& device) {
  if (App* app = theApp()) app->setSelectedKV(device);
}

bool IsSelected(const std::shared_ptr<Korvel>& device) {
  App* app = theApp();
  return app && app->selectedKV() == device;
}

void RemoveDevice(const std::shared_ptr<Korvel>& device) {
  if (App* app = theApp()) app->RemoveKorvel(device);
}

void DestroyDevices() {
  if (App* app = theApp()) app->DestroyKVList();
}

void RebuildDevices() {
  if (App* app = theApp()) app->RebuildList();
}

void ShowMainWindow(bool shown) {
  App* app = theApp();
  if (!app || !app->mainWin) return;
  if (shown) {
    // Through Show(), so a window shrunk while hidden comes back at least its minimum size.
    app->mainWin->Show();
    app->mainWin->raise();
  } else {
    app->mainWin->hide();
  }
}

}  // namespace ProgramFirmware::Host
