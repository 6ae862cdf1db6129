/*
 * Shows a control's value as a number with its unit; data flows one way, from the control to the
 * widgets. Opening sets title and unit, then UpdateDisplay formats the raw value with the
 * control's decimal places and copies the enabled state. A refresh alone therefore does not pick
 * up a changed name or unit.
 */
#include "ControlNumField.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ControlAccess.h"
#include "KVTextField.h"
#include "NumberFormat.h"
#include "SelfBuiltBlocks.h"

namespace {
constexpr int kCaptionPoints = 10;
}  // namespace

ControlNumField::ControlNumField() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);

  mControlBox = new QGroupBox(QStringLiteral("TextBox"), this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  mValueField = new QLineEdit(mControlBox);
  mValueField->setObjectName(QStringLiteral("ValueField"));
  mValueField->setGeometry(19, 30, 65, 22);
  mValueField->setReadOnly(true);
  mValueField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A click can focus the field, so its number can be selected and copied, while Tab passes it by.
  mValueField->setFocusPolicy(Qt::ClickFocus);
  ShowBlackOnWhite(*mValueField);

  mUnitLabel = new QLabel(QStringLiteral("Units"), mControlBox);
  mUnitLabel->setObjectName(QStringLiteral("UnitLabel"));
  mUnitLabel->setGeometry(90, 30, 67, 20);
  mUnitLabel->setFont(ControlAccess::SystemFont(kCaptionPoints));
  // The unit text comes from the control; as plain text, a character such as < is shown and not
  // read as markup.
  mUnitLabel->setTextFormat(Qt::PlainText);
  mUnitLabel->setTextInteractionFlags(Qt::NoTextInteraction);
}

void ControlNumField::Open() { Event_Open(); }

void ControlNumField::Event_Open() {
  userInput = false;
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  mUnitLabel->setText(control->controlUnitName);
  UpdateDisplay();
}

void ControlNumField::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mValueField->setText(NumberFormat::DisplayText(control->controlValueCurrent, control->controlDecimalPlaces));
  mControlBox->setEnabled(control->controlEnabled);
}
