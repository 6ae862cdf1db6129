// The device object's model operations: identifier, list texts, reset to defaults.
#include "KVControl.h"
#include "KVMenu.h"
#include "TextFit.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"

QString Korvel::id() const { return mid; }

QString Korvel::GetControlString(qint64 controlNumber) {
  const std::shared_ptr<KVControl> control =
      controlNumber >= 0 && controlNumber < kControlSlots ? KVControls[controlNumber] : nullptr;
  if (!control) {
    HalvCore::Log(3, QStringLiteral("GetControlString(): No control ") + QString::number(controlNumber));
    return QString();
  }
  const qint64 index = control->controlValueCurrent;
  if (index < 0 || index >= control->controlValueList.size()) {
    HalvCore::Log(3, QStringLiteral("Invalid Value: ") + QString::number(index) +
                         QStringLiteral(" in Control Number: ") + QString::number(controlNumber));
    return QString();
  }
  return control->controlValueList[index];
}

void Korvel::SetAllToDefault() {
  HalvCore::Log(1, QStringLiteral("Setting all controls to default values."));
  // Pages come back into view as the device confirms the new values.
  for (const auto& menu : KVMenus)
    if (menu) menu->Park();

  for (const auto& control : KVControls) {
    if (!control) continue;
    if (control->controlModifiable) {
      if (control->controlType == 0)
        SetControl(control->controlNumber, control->controlValueDefault, std::nullopt, 0);
      else if (control->controlType == 1)
        SetControl(control->controlNumber, std::nullopt, FitDeviceText(modelName, kMaxSetStringBytes), 0);
    }
    control->dirty = true;
  }
  // The link sends the queued blocks one after each echo.
  commControlState = kStateSendBatchChange;
}
