/*
 * Draws a framed text box for a control it looks up afresh through its owner and control number.
 * Open takes the name and then calls UpdateDisplay, which takes the value and enabled state and
 * requests a repaint. Painting uses just these stored texts, so it needs no device.
 */
#include "PlaceholderControl.h"

#include <QPainter>

#include "device/link/Korvel.h"
#include "device/model/KVControl.h"

namespace {
constexpr QRgb kFrameColour = 0x8F8F8F;
constexpr int kTextMargin = 4;

std::shared_ptr<KVControl> controlOf(const KVControlContainer& widget) {
  const auto device = widget.owner.lock();
  // Rejects numbers outside 0 to kControlSlots - 1 before indexing; callers must check for null.
  if (!device || widget.controlNumber < 0 || widget.controlNumber >= Korvel::kControlSlots) return nullptr;
  return device->KVControls[static_cast<size_t>(widget.controlNumber)];
}
}  // namespace

PlaceholderControl::PlaceholderControl(const QString& widgetClass, int designedWidth, int designedHeight)
    : mwidgetClass(widgetClass) {
  resize(designedWidth, designedHeight);
  setFocusPolicy(Qt::NoFocus);
}

void PlaceholderControl::Open() {
  const auto control = controlOf(*this);
  mcaption = control ? control->controlName : QString();
  userInput = false;
  UpdateDisplay();
}

void PlaceholderControl::UpdateDisplay() {
  const auto control = controlOf(*this);
  // With no control to read, the last value and enabled state stay.
  if (!control) return;
  mvalueText = control->controlType == 1 ? control->controlString : QString::number(control->controlValueCurrent);
  // Text controls carry their state in controlDisplay, value controls in controlEnabled.
  setEnabled(control->controlType == 1 ? control->controlDisplay == 0 : control->controlEnabled);
  update();
}

void PlaceholderControl::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.setPen(QColor(kFrameColour));
  // A one-pixel outline covers one pixel more than its rectangle, so a 164 by 70 box is drawn as
  // 163 by 69 to keep the right and bottom edges inside.
  g.drawRect(rect().adjusted(0, 0, -1, -1));
  g.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const QRect inner = rect().adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin);
  // Device texts are plain text: drawText never interprets markup.
  g.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             mcaption + QLatin1Char('\n') + mvalueText + QLatin1Char('\n') + mwidgetClass);
}
