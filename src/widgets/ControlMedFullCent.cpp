/*
 * Offers two picture buttons that reach the device by different routes: one queues a set-value
 * block with value 0 for the control, the other works out a centred screen rectangle and hands it
 * to the device's myTavi object. CenteredSelection is plain arithmetic on its arguments and can be
 * called without a widget. Open and UpdateDisplay carry the enabled state to the box, which takes
 * both buttons with it.
 */
#include "ControlMedFullCent.h"

#include <QGroupBox>

#include "PictureButton.h"
#include "Pictures.h"
#include "ControlAccess.h"
#include "SelfBuiltBlocks.h"
#include "device/link/Korvel.h"
#include "device/link/Tavi.h"
#include "device/model/KVControl.h"

namespace {
constexpr int kCaptionPoints = 10;
const QRect kBoxGeometry(0, 13, 164, 57);
// In the widget at (6, 19) and (86, 19); the buttons lie inside the box.
constexpr int kButtonTop = 19 - 13;
const QRect kFullscreenGeometry(6, kButtonTop, 72, 45);
const QRect kCenterGeometry(86, kButtonTop, 72, 45);
constexpr int kIconDeltaY = 2;

// Height per width of the selection for the fixed aspects.
constexpr double kHeightPerWidth4To3 = 0.75;
constexpr double kHeightPerWidth16To9 = 0.5625;
constexpr double kHalf = 0.5;

// Gives both buttons the same look; the parent owns the result.
PictureButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QString& picture,
                          const QRect& geometry) {
  auto* button = new PictureButton(parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setText(caption);
  button->setFont(SelfBuiltBlocks::ButtonCaptionFont(kCaptionPoints));
  button->Icon = Pictures::Named(picture);
  button->IconDeltaY = kIconDeltaY;
  button->SetAcceptFocus(false);
  button->CaptionAlign = PictureButton::kAlignCentre;
  button->CaptionPlacement = PictureButton::kCaptionBelowIcon;
  button->IconAlign = PictureButton::kAlignCentre;
  button->MacButtonType = PictureButton::kFrameBevel;
  return button;
}
}  // namespace

// The width is half the screen, cut to a whole pixel, and the height follows from it or, for the
// manual code, from the screen height. A screen of 1920 by 1080 with code 2 gives w 960 and h 540,
// so left 480, right 1440, top 270 and bottom 810.
ControlMedFullCent::Selection ControlMedFullCent::CenteredSelection(qint64 sw, qint64 sh, qint64 aspect) {
  const auto w = qint64(double(sw) * kHalf);
  qint64 h = 0;
  switch (aspect) {
    case kAspect4To3: h = qint64(double(w) * kHeightPerWidth4To3); break;
    case kAspectManual: h = qint64(double(sh) * kHalf); break;
    case kAspect16To9: h = qint64(double(w) * kHeightPerWidth16To9); break;
    // An unknown code gives no height, so top and bottom meet in the middle: both are 540 for a
    // height of 1080. The code itself is still passed on in the result.
    default: h = 0; break;
  }
  // Right and bottom are measured from the far edge, so an odd margin makes
  // the region one pixel larger than w or h rather than off centre.
  return {(sw - w) / 2, sw - (sw - w) / 2, (sh - h) / 2, sh - (sh - h) / 2, aspect};
}

ControlMedFullCent::ControlMedFullCent() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(kBoxGeometry);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  mFullscreenButton = makeButton(mControlBox, QStringLiteral("myFullscreenButton"), QStringLiteral("Full Screen"),
                                 QStringLiteral("selectfullscreenicon"), kFullscreenGeometry);
  mCenterButton = makeButton(mControlBox, QStringLiteral("CenterButton"), QStringLiteral("Center"),
                             QStringLiteral("selectcentericon"), kCenterGeometry);
  connect(mFullscreenButton, &PictureButton::Action, this, &ControlMedFullCent::myFullscreenButton_Action);
  connect(mCenterButton, &PictureButton::Action, this, &ControlMedFullCent::CenterButton_Action);
}

void ControlMedFullCent::Open() {
  if (owner.expired()) return;
  userInput = false;
  UpdateDisplay();
}

void ControlMedFullCent::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setEnabled(control->controlEnabled);
}

void ControlMedFullCent::myFullscreenButton_Action() {
  SelfBuiltBlocks::Queue(*this, SelfBuiltBlocks::SetValueBlock(controlNumber, 0, SelfBuiltBlocks::kModeNormal));
}

void ControlMedFullCent::CenterButton_Action() {
  // Holding the lock keeps the device alive until the selection is sent. Without a device or its
  // myTavi the press does nothing.
  const auto device = owner.lock();
  if (!device || !device->myTavi) return;
  const Tavi& tavi = *device->myTavi;
  const Selection s = CenteredSelection(tavi.screenWidth, tavi.screenHeight, tavi.aspect);
  device->myTavi->SendSelection(s.left, s.right, s.top, s.bottom, s.aspect);
}
