#pragma once
#include <memory>

class Korvel;

// What the firmware engine asks of the application, gathered in one place:
// device discovery, the registry, the selection and the main window. Each is
// a no-op without an application object.
namespace ProgramFirmware::Host {
void DetectionDisable();
void DetectionEnable();
// Discovery resumes on its own a second later (a one-shot timer).
void DetectionEnableLater();
void SelectDevice(const std::shared_ptr<Korvel>& device);
// Only the selection property; no panel is shown.
void SetSelectedDevice(const std::shared_ptr<Korvel>& device);
bool IsSelected(const std::shared_ptr<Korvel>& device);
void RemoveDevice(const std::shared_ptr<Korvel>& device);
void DestroyDevices();
void RebuildDevices();
void ShowMainWindow(bool shown);
}  // namespace ProgramFirmware::Host
