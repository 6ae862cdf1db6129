#pragma once
#include <QFont>
#include <QWidget>
#include <memory>

#include "device/interface/KVControlContainer.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"

// What every device widget does to reach its device: read its control anew
// from the owner at each use, and hand changes to the owner's queue. A widget
// whose owner or control is gone reads nothing and sends nothing.
namespace ControlAccess {

inline std::shared_ptr<KVControl> ControlOf(const KVControlContainer& widget) {
  const std::shared_ptr<Korvel> device = widget.owner.lock();
  if (!device || widget.controlNumber < 0 || widget.controlNumber >= Korvel::kControlSlots)
    return nullptr;
  return device->KVControls[static_cast<size_t>(widget.controlNumber)];
}

// Queues a set-value block [26, control, value high, value low, mode] for the
// widget's control; the control's text goes along as the link expects it.
inline void SendValue(const KVControlContainer& widget, qint64 value, qint64 mode = 0) {
  const std::shared_ptr<Korvel> device = widget.owner.lock();
  if (!device) return;
  const std::shared_ptr<KVControl> control = ControlOf(widget);
  device->SetControl(widget.controlNumber, value,
                     control ? std::optional<QString>(control->controlString) : std::nullopt, mode);
}

// Queues a set-string block [29, control, text bytes, 0].
inline void SendText(const KVControlContainer& widget, const QString& text) {
  if (const std::shared_ptr<Korvel> device = widget.owner.lock())
    device->SetControl(widget.controlNumber, std::nullopt, text, 0);
}

// The device is alive: focus-loss commits happen only then.
inline bool OwnerAlive(const KVControlContainer& widget) {
  const std::shared_ptr<Korvel> device = widget.owner.lock();
  return device && device->korvelStatus == Korvel::kStatusAlive;
}

// The program took the focus from the widget's field (its control was
// disabled or hidden, or its page went out of view) before the user
// committed: the unfinished entry is dropped, and the field shows the
// device's value and follows its reports again.
inline void DropUnfinishedEntry(KVControlContainer& widget) {
  widget.userInput = false;
  widget.UpdateDisplay();
}

// The system font at a size in points.
inline QFont SystemFont(qreal points) {
  QFont font;
  font.setPointSizeF(points);
  return font;
}

}  // namespace ControlAccess
