/*
 * Drives the direction pad: its arrow tables place the buttons, and the constructor wires each
 * button to a handler. Pressing a direction arrow records its code in activeButton and starts the
 * repeat timer, whose ticks queue moves with a growing count until the release queues count 0.
 * Limit arrows and Default bypass the timer and queue a single block. Blocks leave through
 * queueMove, which packs code and count into one value. Open has to run once the control exists,
 * since it brings in the caption and the enabled state.
 */
#include "ControlAction2D.h"

#include <QGroupBox>

#include "Pictures.h"
#include "ControlAccess.h"
#include "SelfBuiltBlocks.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"

namespace {
constexpr int kCaptionPoints = 10;
constexpr int kLimitArrowPoints = 18;
constexpr int kDirectionIconDeltaY = 4;

// One row of a button table. The geometry is in the group box's coordinates, and the picture is
// the name that the constructor looks up through Pictures::Named.
struct ButtonPlace {
  int code;
  QRect geometry;
  const char* picture;
  int iconAlign;
};

// The direction arrows form a cross around a free centre; each limit arrow
// lies beyond the arrow of its direction.
const ButtonPlace kDirectionArrows[] = {
    {ControlAction2D::kCodeUp, {66, 41, 32, 32}, "Control_Arrow_Up", PictureButton::kAlignCentre},
    {ControlAction2D::kCodeLeft, {28, 64, 32, 32}, "Control_Arrow_Left", PictureButton::kAlignCentre},
    {ControlAction2D::kCodeRight, {104, 64, 32, 32}, "Control_Arrow_Right", PictureButton::kAlignCentre},
    {ControlAction2D::kCodeDown, {66, 89, 32, 32}, "Control_Arrow_Down", PictureButton::kAlignCentre},
};
// The outer ring keeps 7 pixels from the sides of the 164 wide pad: the left arrow starts at 7,
// the right one ends at 142 + 15 = 157.
const ButtonPlace kLimitArrows[] = {
    {ControlAction2D::kCodeLimitUp, {66, 20, 32, 15}, "Control_Arrow_Limit_Up", PictureButton::kAlignCentre},
    {ControlAction2D::kCodeLimitLeft, {7, 64, 15, 32}, "Control_Arrow_Limit_Left", PictureButton::kAlignCentre},
    {ControlAction2D::kCodeLimitRight, {142, 64, 15, 32}, "Control_Arrow_Limit_Right", PictureButton::kAlignRight},
    {ControlAction2D::kCodeLimitDown, {66, 127, 32, 15}, "Control_Arrow_Limit_Down", PictureButton::kAlignCentre},
};
const QRect kDefaultGeometry(113, 127, 44, 15);

// A size of 0 keeps the application's default font and only makes it bold. The direction arrows
// use that; the limit arrows ask for 18 points.
QFont boldFont(int points) {
  QFont font = points > 0 ? ControlAccess::SystemFont(points) : QFont();
  font.setBold(true);
  return font;
}

// Settings shared by the arrows and Default. Refusing the focus matters: a click on the pad must
// not take it from a number field, where losing the focus commits the entry.
void setUp(PictureButton* button, const QRect& geometry) {
  button->setGeometry(geometry);
  button->SetAcceptFocus(false);
  button->Transparent = true;
  button->MacButtonType = PictureButton::kFrameBevel;
  button->ButtonType = 0;
  button->setChecked(false);
}
}  // namespace

ControlAction2D::ControlAction2D() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(QStringLiteral("Control Name"), this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  // The arrows are children of the box, so Qt deletes them and disabling the box disables them
  // too. The map only looks them up by code and owns nothing.
  for (const ButtonPlace& place : kDirectionArrows) {
    auto* arrow = new Action2DButton(place.code, mControlBox);
    arrow->setObjectName(QStringLiteral("Action2D_%1").arg(place.code));
    setUp(arrow, place.geometry);
    arrow->setFont(boldFont(0));
    arrow->Icon = Pictures::Named(QLatin1String(place.picture));
    arrow->IconAlign = place.iconAlign;
    arrow->IconDeltaY = kDirectionIconDeltaY;
    arrow->MouseDown = [this, arrow](int x, int y) { return Action2D_MouseDown(arrow, x, y); };
    arrow->MouseDrag = [this, arrow](int x, int y) { Action2D_MouseDrag(arrow, x, y); };
    arrow->MouseUp = [this, arrow](int x, int y) { Action2D_MouseUp(arrow, x, y); };
    connect(arrow, &PictureButton::Action, this, [this, arrow] { Action2D_Action(arrow); });
    mAction2D.insert(place.code, arrow);
  }
  for (const ButtonPlace& place : kLimitArrows) {
    auto* arrow = new ExtraAction2DButton(place.code, mControlBox);
    arrow->setObjectName(QStringLiteral("ExtraAction2D_%1").arg(place.code));
    setUp(arrow, place.geometry);
    arrow->setFont(boldFont(kLimitArrowPoints));
    arrow->Icon = Pictures::Named(QLatin1String(place.picture));
    arrow->IconAlign = place.iconAlign;
    arrow->IconDeltaY = 0;
    arrow->MouseDown = [this, arrow](int x, int y) { return ExtraAction2D_MouseDown(arrow, x, y); };
    arrow->MouseDrag = [this, arrow](int x, int y) { ExtraAction2D_MouseDrag(arrow, x, y); };
    arrow->MouseUp = [this, arrow](int x, int y) { ExtraAction2D_MouseUp(arrow, x, y); };
    connect(arrow, &PictureButton::Action, this, [this, arrow] { ExtraAction2D_Action(arrow); });
    mExtraAction2D.insert(place.code, arrow);
  }
  mDefault = new DefaultButton(kCodeDefault, mControlBox);
  mDefault->setObjectName(QStringLiteral("Default"));
  setUp(mDefault, kDefaultGeometry);
  mDefault->setText(QStringLiteral("Default"));
  mDefault->setFont(SelfBuiltBlocks::ButtonCaptionFont(kCaptionPoints));
  mDefault->IconAlign = PictureButton::kAlignLeft;
  connect(mDefault, &PictureButton::Action, this, [this] { Default_Action(mDefault); });

  // Only the tick handler and the first period are set here. The timer starts on a direction
  // arrow's press.
  mIncrementTimer.Tick = [this] { IncrementTimer_Action(); };
  mIncrementTimer.SetPeriod(kFirstRepeatMs);
}

ControlAction2D::~ControlAction2D() = default;

// Without a control the pad stays as it was built, design caption included.
void ControlAction2D::Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  userInput = false;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  mIncrementTimer.Stop();
  mIncrementTimer.SetPeriod(kFirstRepeatMs);
  UpdateDisplay();
}

void ControlAction2D::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // Disabling the box ends a held arrow's press, which sends its stop.
  mControlBox->setEnabled(control->controlEnabled);
}

void ControlAction2D::repaintBox() { mControlBox->update(); }

// The code fills the high byte, so the count must stay below 256 or it would spill into the code.
// Up (8) with count 3 gives 8 * 256 + 3 = 2051; the stop for Up is 2048.
void ControlAction2D::queueMove(qint64 code, qint64 count) {
  SelfBuiltBlocks::Queue(*this, SelfBuiltBlocks::SetValueBlock(controlNumber, code * 256 + count,
                                                               SelfBuiltBlocks::kModeDirectionPad));
}

bool ControlAction2D::Action2D_MouseDown(IndexedButton* button, int, int) {
  repaintBox();
  activeButton = button->index;
  // Each hold counts afresh, so its first tick sends 1 whatever the hold before it reached.
  mouseDownCounter = 0;
  // Nothing goes out on the press: the first move is the first repeat.
  mIncrementTimer.Start(button, kFirstRepeatMs);
  return true;
}

// A completed click queues nothing here: the ticks and the release have already sent what the
// device needs.
void ControlAction2D::Action2D_Action(IndexedButton*) { repaintBox(); }

void ControlAction2D::Action2D_MouseDrag(IndexedButton*, int, int) { repaintBox(); }

void ControlAction2D::Action2D_MouseUp(IndexedButton*, int, int) {
  // The timer stops first, so that no later tick can queue a move behind the stop.
  mIncrementTimer.Stop();
  const auto device = owner.lock();
  if (!device) return;
  // Moves that have not gone out yet would carry on after the stop: drop them.
  device->ClearUserSetCntlQueue();
  // The stop must follow the clearing, which would otherwise drop it as well. It names the arrow
  // recorded at the press. A press shorter than 500 ms has had no tick and sends just this block.
  queueMove(activeButton, 0);
}

// Only the code is noted. Neither the timer nor the counter is touched, so holding a limit arrow
// repeats nothing.
bool ControlAction2D::ExtraAction2D_MouseDown(IndexedButton* button, int, int) {
  repaintBox();
  activeButton = button->index;
  return true;
}

void ControlAction2D::ExtraAction2D_Action(IndexedButton*) { repaintBox(); }

void ControlAction2D::ExtraAction2D_MouseDrag(IndexedButton*, int, int) { repaintBox(); }

void ControlAction2D::ExtraAction2D_MouseUp(IndexedButton* button, int, int) {
  mIncrementTimer.Stop();
  // A limit arrow acts on its release; a press dropped because the pad was
  // disabled or hidden meanwhile completed no click and sends nothing.
  if (!button->PressEndedByRelease()) return;
  // Count 0 is the whole command here, not a stop: limit up (19) sends 19 * 256 = 4864.
  queueMove(activeButton, 0);
}

// The code is passed directly, so activeButton keeps the last arrow. The value is 20 * 256 = 5120.
void ControlAction2D::Default_Action(IndexedButton*) {
  mIncrementTimer.Stop();
  queueMove(kCodeDefault, 0);
}

void ControlAction2D::IncrementTimer_Action() {
  // Counting before sending makes the first move carry 1. A 0 would read as the stop that a
  // release sends.
  mouseDownCounter += 1;
  // The counter itself runs on; only the count sent is capped. With ticks at 500 ms and then every
  // 100 ms, 15 is reached after about 1900 ms, and later ticks repeat it.
  queueMove(activeButton, HalvCore::ConstrainTo(mouseDownCounter, kMaxRepeatCount));
  // True on the first tick of a hold only, when the period drops from 500 to 100 ms. The next
  // press starts at 500 again.
  if (mIncrementTimer.Period() > kRepeatMs) mIncrementTimer.SetPeriod(kRepeatMs);
}
