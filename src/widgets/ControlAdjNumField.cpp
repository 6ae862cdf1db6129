/*
 * Lets the user type or step a device value, and keeps the device's reports from overwriting an
 * entry in progress. The flag userInput decides who owns the field: a mouse press sets it, and a
 * commit, a withdrawn focus or an arrow step clears it. Typed entries go through Commit and arrow
 * steps through MyUpDown1_ValueChange; both read the field as a raw integer, clamp it to the
 * control's range and queue it. The two concrete widgets only supply a Layout to the shared
 * constructor.
 */
#include "ControlAdjNumField.h"

#include <QGroupBox>
#include <QLabel>
#include <limits>

#include "ControlAccess.h"
#include "KeyText.h"
#include "MyUpDown.h"
#include "NumberField.h"
#include "NumberFormat.h"
#include "SelfBuiltBlocks.h"

namespace {
constexpr int kCaptionPoints = 10;
}  // namespace

ControlAdjNumField::ControlAdjNumField(const Layout& layout) : repeatRateAtOpen(layout.repeatRate) {
  resize(layout.size);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);

  ControlBox = new QGroupBox(QStringLiteral("TextBox"), this);
  ControlBox->setObjectName(QStringLiteral("ControlBox"));
  ControlBox->setGeometry(QRect(QPoint(0, 0), layout.size));
  ControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  ValueField = new NumberField(ControlBox);
  ValueField->setObjectName(QStringLiteral("ValueField"));
  ValueField->setGeometry(layout.valueField);
  ValueField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (layout.valueFieldPoints > 0) ValueField->setFont(ControlAccess::SystemFont(layout.valueFieldPoints));
  ShowBlackOnWhite(*ValueField);

  UnitLabel = new QLabel(layout.unitDesignText, ControlBox);
  UnitLabel->setObjectName(QStringLiteral("UnitLabel"));
  UnitLabel->setGeometry(layout.unitLabel);
  UnitLabel->setAlignment(layout.unitAlignment | Qt::AlignVCenter);
  UnitLabel->setFont(ControlAccess::SystemFont(kCaptionPoints));
  UnitLabel->setTextFormat(Qt::PlainText);

  MyUpDown1 = new MyUpDown(ControlBox);
  MyUpDown1->setObjectName(QStringLiteral("MyUpDown1"));
  MyUpDown1->setGeometry(QRect(layout.arrows, QSize(MyUpDown::kDesignWidth, MyUpDown::kDesignHeight)));
  // The layout's repeat period is held back in repeatRateAtOpen until Event_Open finds a control.
  MyUpDown1->repeatRate = 0;

  ValueField->KeyDown = [this](const QString& key) { return ValueField_KeyDown(key); };
  ValueField->LostFocus = [this] { ValueField_LostFocus(); };
  ValueField->FocusWithdrawn = [this] { ControlAccess::DropUnfinishedEntry(*this); };
  ValueField->MouseDown = [this](int x, int y) { return ValueField_MouseDown(x, y); };
  connect(MyUpDown1, &MyUpDown::ValueChange, this, [this](int direction) { MyUpDown1_ValueChange(direction); });
}

// The field is a child widget that Qt deletes only in the base class destructor, after this
// class's part is gone. Its handlers capture this, so they are detached while the object is still
// whole.
ControlAdjNumField::~ControlAdjNumField() { ValueField->DetachHandlers(); }

void ControlAdjNumField::Open() { Event_Open(); }

void ControlAdjNumField::Event_Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  userInput = false;
  ControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  UnitLabel->setText(control->controlUnitName);
  MyUpDown1->repeatRate = repeatRateAtOpen;
  UpdateDisplay();
}

void ControlAdjNumField::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // During an entry only the number is held back; the enabled state below still follows the
  // device.
  if (!userInput) ValueField->ShowRaw(control->controlValueCurrent, control->controlDecimalPlaces);
  ControlBox->setEnabled(control->controlEnabled);
}

bool ControlAdjNumField::ValueField_MouseDown(int, int) {
  userInput = true;
  return false;
}

// Turns the typed text into the value sent. An entry outside the range is pulled to the nearest
// limit: with a maximum of 100, a raw 250 is shown and sent as 100. Without a control nothing
// changes and nothing is sent.
void ControlAdjNumField::Commit(bool byKey) {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  const qint64 v = NumberFormat::Clamp(ValueField->EntryRaw(control->controlDecimalPlaces),
                                       control->controlValueMin, control->controlValueMax);
  ValueField->ShowRaw(v, control->controlDecimalPlaces);
  // By key: the field gives up the focus without the focus-loss commit, which
  // would send the same value again. On a focus loss the focus has already
  // gone where the user took it, and stays there.
  if (byKey) ValueField->ClearFocusQuietly();
  userInput = false;
  ControlAccess::SendValue(*this, v);
}

// Keys other than a commit key are answered with false and leave the entry open.
bool ControlAdjNumField::ValueField_KeyDown(const QString& key) {
  if (!KeyText::IsCommit(key)) return false;
  Commit(true);
  return true;
}

void ControlAdjNumField::ValueField_LostFocus() {
  // When the owner is gone or not alive, the entry is neither clamped nor sent.
  if (!ControlAccess::OwnerAlive(*this)) return;
  Commit(false);
}

// Steps from the number in the field, not from the control's value, so a typed but uncommitted
// entry is the starting point. The field is not rewritten here; the new number appears with the
// device's report.
void ControlAdjNumField::MyUpDown1_ValueChange(int direction) {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // While the step is worked out and queued, a refresh leaves the field's number alone.
  userInput = true;
  qint64 v = ValueField->EntryRaw(control->controlDecimalPlaces);
  if (direction == MyUpDown::kUp) {
    // The clamp comes too late to catch an overflow, which is undefined for signed integers, so
    // the step itself stops at the ends of the type.
    if (v < std::numeric_limits<qint64>::max()) ++v;
  } else if (v > std::numeric_limits<qint64>::min()) {
    --v;
  }
  // At a maximum of 100, a step up from 100 gives 101 and is sent as 100 again.
  v = NumberFormat::Clamp(v, control->controlValueMin, control->controlValueMax);
  ControlAccess::SendValue(*this, v);
  userInput = false;
}

// The 0 keeps the default font size. The unit text is a placeholder until Event_Open sets the
// control's own unit.
ControlMedAdjNumField::ControlMedAdjNumField()
    : ControlAdjNumField(Layout{QSize(kDesignWidth, kDesignHeight), QRect(8, 30, 62, 22), 0,
                                QRect(92, 30, 67, 20), Qt::AlignLeft, QStringLiteral("Units"),
                                QPoint(73, 27), kArrowRepeatMs}) {}

// Number and unit share a column 48 pixels wide, both aligned right, with the arrows beside it at
// 58. The number is set at 11 points.
ControlSmallAdjNumField::ControlSmallAdjNumField()
    : ControlAdjNumField(Layout{QSize(kDesignWidth, kDesignHeight), QRect(7, 25, 48, 20), 11,
                                QRect(6, 44, 48, 20), Qt::AlignRight, QStringLiteral("px"),
                                QPoint(58, 21), kArrowRepeatMs}) {}
