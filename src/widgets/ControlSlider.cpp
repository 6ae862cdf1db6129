/*
 * Keeps a slider, a number field, an arrow pair and a Default button in step with one whole-number
 * control value. Slider and control work in raw units; the field shows them scaled by the decimal
 * places, and Commit turns its entry back into raw units within the range. User changes leave
 * through ControlAccess::SendValue, and control changes arrive through UpdateDisplay, which spares
 * the field while userInput is set. Open has to come first, as it sets the slider's range and the
 * arrows' repeat rate.
 */
#include "ControlSlider.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <limits>

#include "ControlAccess.h"
#include "KeyText.h"
#include "MyUpDown.h"
#include "NumberField.h"
#include "NumberFormat.h"
#include "SelfBuiltBlocks.h"
#include "UltimateSlider.h"

namespace {
constexpr int kCaptionPoints = 10;
constexpr int kLineStep = 1;
constexpr int kPageStep = 20;
// The ticks stand below the track, inset from the slider's ends to where its
// knob's centre can go.
constexpr int kTickInsetLeft = 9;
constexpr int kTickInsetRight = 10;
constexpr int kTickTop = 53;
constexpr int kEndTickBottom = 58;
constexpr int kDefaultTickBottom = 60;
constexpr QRgb kEndTickColour = 0x777777;
constexpr QRgb kDefaultTickLight = 0x000000;
constexpr QRgb kDefaultTickDark = 0xFFFFFF;

// Judges by the window background: a lightness below 128, on a scale of 0 to 255, counts as dark.
bool DarkAppearance() {
  return QApplication::palette().color(QPalette::Window).lightness() < 128;
}
}  // namespace

ControlSlider::ControlSlider() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);

  ControlBox = new QGroupBox(QStringLiteral("Slider"), this);
  ControlBox->setObjectName(QStringLiteral("ControlBox"));
  ControlBox->setGeometry(0, 0, 510, 70);
  // Everything inside the box takes its caption font from it; a font set on
  // each part again would resolve the same font once more per part.
  ControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  DefaultButton = new QPushButton(QStringLiteral("Default"), ControlBox);
  DefaultButton->setObjectName(QStringLiteral("DefaultButton"));
  DefaultButton->setGeometry(10, 30, 59, 18);
  DefaultButton->setAutoDefault(false);
  DefaultButton->setDefault(false);
  // In the tab order, but a click does not take the focus from the field.
  DefaultButton->setFocusPolicy(Qt::TabFocus);

  mySlider = new UltimateSlider(ControlBox);
  mySlider->setObjectName(QStringLiteral("mySlider"));
  mySlider->setGeometry(80, 30, 259, 28);
  mySlider->setSingleStep(kLineStep);
  mySlider->setPageStep(kPageStep);
  mySlider->EntryTimeOut = kEntryTimeOutMs;
  mySlider->AllowAbort = false;
  mySlider->LiveScroll = false;
  mySlider->setTickPosition(QSlider::NoTicks);
  // These bounds hold only until Event_Open sets those of the control.
  mySlider->setRange(0, 100);
  mySlider->setValue(0);
  mySlider->setFocusPolicy(Qt::TabFocus);

  ValueField = new NumberField(ControlBox);
  ValueField->setObjectName(QStringLiteral("ValueField"));
  ValueField->setGeometry(349, 30, 65, 22);
  ValueField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ShowBlackOnWhite(*ValueField);

  MyUpDownAdj = new MyUpDown(ControlBox);
  MyUpDownAdj->setObjectName(QStringLiteral("MyUpDownAdj"));
  MyUpDownAdj->setGeometry(418, 27, MyUpDown::kDesignWidth, MyUpDown::kDesignHeight);
  // Stays 0 until MyUpDownAdj_Open sets kArrowRepeatMs.
  MyUpDownAdj->repeatRate = 0;

  UnitLabel = new QLabel(QStringLiteral("Units"), ControlBox);
  UnitLabel->setObjectName(QStringLiteral("UnitLabel"));
  UnitLabel->setGeometry(437, 31, 67, 20);
  UnitLabel->setTextFormat(Qt::PlainText);
  UnitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  setTabOrder(DefaultButton, mySlider);
  setTabOrder(mySlider, ValueField);

  connect(DefaultButton, &QPushButton::clicked, this, [this] { DefaultButton_Action(); });
  ValueField->KeyDown = [this](const QString& key) { return ValueField_KeyDown(key); };
  ValueField->LostFocus = [this] { ValueField_LostFocus(); };
  // Unlike LostFocus, this way out of the field does not go through Commit.
  ValueField->FocusWithdrawn = [this] { ControlAccess::DropUnfinishedEntry(*this); };
  ValueField->MouseDown = [this](int x, int y) { return ValueField_MouseDown(x, y); };
  mySlider->MouseDown = [this](int x, int y) { return mySlider_MouseDown(x, y); };
  mySlider->ValueChanged = [this](int initial, int source) { mySlider_ValueChanged(initial, source); };
  mySlider->ChangeFinished = [this](bool changed, int initial, bool outside, int source) {
    mySlider_ChangeFinished(changed, initial, outside, source);
  };
  mySlider->MouseWheel = [this](int x, int y, int dx, int dy) { return mySlider_MouseWheel(x, y, dx, dy); };
  connect(MyUpDownAdj, &MyUpDown::ValueChange, this, [this](int direction) { MyUpDownAdj_ValueChange(direction); });
}

// The child widgets are deleted by the QWidget destructor, after this body has run. Their handlers
// hold this, so they are cut off here; otherwise a focus loss during teardown could call Commit on
// a widget that is already partly destroyed.
ControlSlider::~ControlSlider() {
  ValueField->DetachHandlers();
  mySlider->MouseDown = nullptr;
  mySlider->ValueChanged = nullptr;
  mySlider->ChangeFinished = nullptr;
  mySlider->MouseWheel = nullptr;
}

void ControlSlider::Open() { Event_Open(); }

void ControlSlider::Event_Open() {
  // The controls inside open before their container.
  mySlider->Event_Open();
  MyUpDownAdj_Open();
  userInput = false;
  // A myControl that is already set is kept; the refresh and the handlers look the control up
  // themselves each time.
  if (!myControl) myControl = ControlAccess::ControlOf(*this);
  if (!myControl) return;
  ControlBox->setTitle(SelfBuiltBlocks::PlainCaption(myControl->controlName));
  // Maximum first; Qt moves the other bound along when they cross, so the
  // slider ends with the whole range whichever side of the default it lies.
  mySlider->setMaximum(myControl->controlValueMax);
  // For a range of -50 to -10 after the initial 0 to 100, the new maximum first pulls the minimum
  // to -10, and this line then lowers it to -50.
  mySlider->setMinimum(myControl->controlValueMin);
  UnitLabel->setText(myControl->controlUnitName);
  UpdateDisplay();
}

void ControlSlider::MyUpDownAdj_Open() { MyUpDownAdj->repeatRate = kArrowRepeatMs; }

void ControlSlider::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  ControlBox->setEnabled(control->controlEnabled);
  // Runs even while userInput is set; only the field below is held back, so that a refresh does
  // not overwrite a number being typed.
  mySlider->Set(control->controlValueCurrent);
  // Repaints the ticks, as the default tick depends on the control's range and default value.
  update();
  if (userInput) return;
  ValueField->ShowRaw(control->controlValueCurrent, control->controlDecimalPlaces);
}

// Limits the entry to the control's range before anything uses it, so slider, field and device get
// the same number: with a range of 0 to 100, a raw entry of 150 becomes 100 in all three. It sends
// on each call, even when the value has not changed.
void ControlSlider::Commit() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  const qint64 v = NumberFormat::Clamp(ValueField->EntryRaw(control->controlDecimalPlaces),
                                       control->controlValueMin, control->controlValueMax);
  mySlider->setValue(int(v));
  ValueField->ShowRaw(v, control->controlDecimalPlaces);
  // The entry is over before the send, so a refresh from here on may write the field again.
  userInput = false;
  ControlAccess::SendValue(*this, v);
}

// True only for a commit key; for other keys nothing happens here.
bool ControlSlider::ValueField_KeyDown(const QString& key) {
  if (!KeyText::IsCommit(key)) return false;
  Commit();
  // The commit has sent what leaving the field would send again.
  ValueField->ClearFocusQuietly();
  return true;
}

void ControlSlider::ValueField_LostFocus() {
  // Leaving the field counts as a commit, but not when the focus goes because the device is
  // already gone.
  if (!ControlAccess::OwnerAlive(*this)) return;
  Commit();
}

bool ControlSlider::ValueField_MouseDown(int, int) {
  // From the press on, refreshes leave the field's text alone; Commit lifts this again.
  userInput = true;
  return false;
}

bool ControlSlider::mySlider_MouseDown(int, int) {
  userInput = true;
  return false;
}

void ControlSlider::mySlider_ValueChanged(int, int source) {
  // Without this check, values that the code itself puts on the slider would be sent back to the
  // device.
  if (source == UltimateSlider::kSourceProgram) return;
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  ValueField->ShowRaw(mySlider->value(), control->controlDecimalPlaces);
  ControlAccess::SendValue(*this, mySlider->value());
  // A field that still had the focus would commit the value just sent a
  // second time on losing it; the slider's change is the user's one change.
  ValueField->ClearFocusQuietly();
}

void ControlSlider::mySlider_ChangeFinished(bool, int, bool, int source) {
  // Ends what mySlider_MouseDown began. A program change must not do so, or it would expose an
  // entry still under way to the next refresh.
  if (source != UltimateSlider::kSourceProgram) userInput = false;
}

// Answers true without touching the slider or the field, so the wheel sends nothing from here.
bool ControlSlider::mySlider_MouseWheel(int, int, int, int) { return true; }

// Steps from the number in the field, not from the control's value, so an entry not yet committed
// is the base. With a range of 0 to 100, an up step from 100 gives 101, is limited to 100 and is
// still sent. The handler writes neither slider nor field itself; both follow with a refresh.
void ControlSlider::MyUpDownAdj_ValueChange(int direction) {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // Held for the length of the step, so a refresh during the send does not rewrite the field.
  userInput = true;
  const qint64 base = ValueField->EntryRaw(control->controlDecimalPlaces);
  // One raw unit whatever the decimal places; a base at the 64-bit ends
  // stays there and is limited to the range below.
  qint64 v = base;
  if (direction == MyUpDown::kUp) {
    if (v < std::numeric_limits<qint64>::max()) ++v;
  } else if (v > std::numeric_limits<qint64>::min()) {
    --v;
  }
  v = NumberFormat::Clamp(v, control->controlValueMin, control->controlValueMax);
  ControlAccess::SendValue(*this, v);
  userInput = false;
}

void ControlSlider::DefaultButton_Action() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // Slider and field show the default at once, without waiting for a refresh.
  mySlider->setValue(control->controlValueDefault);
  ValueField->ShowRaw(control->controlValueDefault, control->controlDecimalPlaces);
  ControlAccess::SendValue(*this, control->controlValueDefault);
}

// The slider's geometry is relative to the box, which sits at (0, 0), so the results are also
// widget coordinates. With the slider at x 80 and 259 wide, left is 89 and right 329. A range of 0
// to 100 with default 25 then puts the default tick at 89 + 0.25 * 240 = 149.
ControlSlider::Ticks ControlSlider::TickPositions() const {
  Ticks ticks;
  const QRect track = mySlider->geometry();
  ticks.left = track.left() + kTickInsetLeft;
  ticks.right = track.left() + track.width() - kTickInsetRight;
  const auto control = ControlAccess::ControlOf(*this);
  // Equal bounds would divide by zero below; the two end ticks are still returned.
  if (!control || control->controlValueMax == control->controlValueMin) return ticks;
  // Divided as double, since whole-number division would put each default below the maximum on the
  // left end.
  const double ratio = double(control->controlValueDefault - control->controlValueMin) /
                       double(control->controlValueMax - control->controlValueMin);
  ticks.defaultTick = int(std::trunc(ticks.left + ratio * (ticks.right - ticks.left)));
  return ticks;
}

void ControlSlider::paintEvent(QPaintEvent*) { Event_Paint(); }

void ControlSlider::Event_Paint() {
  const bool dark = DarkAppearance();
  // The ticks belong to the box's picture although this widget paints them, so they vanish with
  // it. Qt paints children after their parent, which leaves the ticks beneath the box and the
  // slider.
  if (ControlBox->isHidden()) return;
  const Ticks ticks = TickPositions();
  QPainter g(this);
  g.setPen(QPen(QColor::fromRgb(kEndTickColour), 1));
  g.drawLine(ticks.left, kTickTop, ticks.left, kEndTickBottom);
  // Drawn between the two end ticks: a default at the minimum covers the left tick, while one at
  // the maximum is covered by the right tick down to y 58 and shows only its last two pixels.
  if (ticks.defaultTick) {
    g.setPen(QPen(QColor::fromRgb(dark ? kDefaultTickDark : kDefaultTickLight), 1));
    g.drawLine(*ticks.defaultTick, kTickTop, *ticks.defaultTick, kDefaultTickBottom);
  }
  g.setPen(QPen(QColor::fromRgb(kEndTickColour), 1));
  g.drawLine(ticks.right, kTickTop, ticks.right, kEndTickBottom);
}
