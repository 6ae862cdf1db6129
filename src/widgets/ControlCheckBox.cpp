/*
 * Shows a device's on/off value and turns a click into a request for the opposite one.
 * DeviceCheckBox takes the left press and release away from Qt's own toggling and passes them to
 * the handlers of ControlCheckBox. The release queues the wanted value, and the mark changes only
 * when UpdateDisplay reads the control again.
 */
#include "ControlCheckBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <functional>

#include "ControlAccess.h"
#include "SelfBuiltBlocks.h"
#include "device/model/KVControl.h"

namespace {
constexpr int kCheckBoxLeft = 8;
constexpr int kCheckBoxTop = 30;
constexpr int kCheckBoxWidth = 149;
constexpr int kCheckBoxHeight = 20;
constexpr int kCaptionPoints = 10;

// A check box whose presses and releases go to its owner and that never
// flips its own state: what it shows is only ever set by the owner.
class DeviceCheckBox : public QCheckBox {
 public:
  using Handler = std::function<bool(int x, int y)>;
  explicit DeviceCheckBox(QWidget* parent) : QCheckBox(parent) {}
  // The result of onMouseDown decides whether the press is claimed; that of onMouseUp is ignored.
  Handler onMouseDown;
  Handler onMouseUp;

 protected:
  // A claimed press never reaches QCheckBox, so Qt does not count it as the start of a click.
  // Other mouse buttons take Qt's normal path.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onMouseDown) {
      const QPoint p = event->position().toPoint();
      if (onMouseDown(p.x(), p.y())) {
        claimed = true;
        event->accept();
        return;
      }
    }
    QCheckBox::mousePressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (claimed) {
      event->accept();
      return;
    }
    QCheckBox::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (claimed && event->button() == Qt::LeftButton) {
      // Cleared before the handler runs, so whatever the handler sets off finds the press already
      // over.
      claimed = false;
      event->accept();
      const QPoint p = event->position().toPoint();
      if (onMouseUp) onMouseUp(p.x(), p.y());
      return;
    }
    QCheckBox::mouseReleaseEvent(event);
  }
  // Qt also delivers this change when a parent is disabled, which is how UpdateDisplay disables
  // the box.
  void changeEvent(QEvent* event) override {
    QCheckBox::changeEvent(event);
    // A disabled box is sent no release: the claimed press is over.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) claimed = false;
  }
  // Any other way of clicking (the keyboard) leaves the state alone too.
  void nextCheckState() override {}

 private:
  bool claimed = false;
};
}  // namespace

ControlCheckBox::ControlCheckBox() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  // Kept in a local of the derived type because the handlers exist only there; mCheckBox sees a
  // plain QCheckBox.
  auto* box = new DeviceCheckBox(mControlBox);
  box->setObjectName(QStringLiteral("CheckBox"));
  box->setGeometry(kCheckBoxLeft, kCheckBoxTop, kCheckBoxWidth, kCheckBoxHeight);
  box->setFont(QFont());
  box->setFocusPolicy(Qt::NoFocus);
  box->setChecked(false);
  box->onMouseDown = [this](int x, int y) { return CheckBox_MouseDown(x, y); };
  box->onMouseUp = [this](int x, int y) { return CheckBox_MouseUp(x, y); };
  mCheckBox = box;
}

void ControlCheckBox::Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  // The control's unit name serves as the text beside the box.
  mCheckBox->setText(SelfBuiltBlocks::PlainCaption(control->controlUnitName));
  UpdateDisplay();
}

void ControlCheckBox::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setEnabled(control->controlEnabled);
  // Any value but 0 shows as checked, so 5 looks the same as 1. Setting the state directly still
  // works although nextCheckState does nothing.
  mCheckBox->setChecked(control->controlValueCurrent != 0);
}

bool ControlCheckBox::CheckBox_MouseDown(int, int) { return true; }

bool ControlCheckBox::CheckBox_MouseUp(int, int) {
  // Taken from the shown state, not the control's value: a shown 5 is checked and sends 0. A
  // second click before the device has reported sends the same value again.
  const qint64 wanted = mCheckBox->isChecked() ? 0 : 1;
  SelfBuiltBlocks::Queue(*this, SelfBuiltBlocks::SetValueBlock(controlNumber, wanted, SelfBuiltBlocks::kModeNormal));
  return false;
}
