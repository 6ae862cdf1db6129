/*
 * Builds the framed light once with placeholder texts, then fills it from its control. Open sets
 * the two captions and ends in UpdateDisplay, which refreshes only the enabled state and the dot.
 * Both return early while there is no control, so what was shown before stays. indColor carries
 * the last colour found from one refresh to the next.
 */
#include "ControlWideColorBox.h"

#include <QGroupBox>
#include <QLabel>

#include "IndicatorColors.h"
#include "ControlAccess.h"
#include "SelfBuiltBlocks.h"
#include "Shapes.h"
#include "device/model/KVControl.h"

namespace {
constexpr int kCaptionPoints = 10;
constexpr int kUnitPoints = 12;
const QRect kUnitLabelGeometry(9, 30, 77, 20);
const QRect kIndicatorGeometry(93, 31, 16, 16);
constexpr QRgb kIndicatorBorder = 0x3F3F3F;
// Shown only until the open event's refresh.
constexpr QRgb kIndicatorUnset = 0xCCCCCC;
}  // namespace

ControlWideColorBox::ControlWideColorBox() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(QStringLiteral("TextBox"), this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  mUnitLabel = new QLabel(QStringLiteral("Untitled"), mControlBox);
  mUnitLabel->setObjectName(QStringLiteral("UnitLabel"));
  mUnitLabel->setGeometry(kUnitLabelGeometry);
  mUnitLabel->setFont(ControlAccess::SystemFont(kUnitPoints));
  // Plain text keeps a unit name with markup characters in it from being read as rich text.
  mUnitLabel->setTextFormat(Qt::PlainText);
  mUnitLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  mUnitLabel->setWordWrap(false);
  QPalette black = mUnitLabel->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  mUnitLabel->setPalette(black);

  mIndicator = new OvalShape(mControlBox);
  mIndicator->setObjectName(QStringLiteral("Indicator"));
  mIndicator->setGeometry(kIndicatorGeometry);
  mIndicator->setBorderColor(QColor::fromRgb(kIndicatorBorder));
  mIndicator->setBorderWidth(1);
  mIndicator->setFillColor(QColor::fromRgb(kIndicatorUnset));
}

void ControlWideColorBox::Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  mUnitLabel->setText(control->controlUnitName);
  UpdateDisplay();
}

void ControlWideColorBox::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // Qt passes the disabled state on to child widgets, so the label and the dot follow the box.
  mControlBox->setEnabled(control->controlEnabled);
  // A value without an entry, such as 11, leaves indColor alone and the dot keeps its colour;
  // before the first match that is kInitialColor, not kIndicatorUnset.
  if (const auto color = IndicatorColors::ColorFor(control->controlValueCurrent)) indColor = *color;
  mIndicator->setFillColor(QColor::fromRgb(indColor));
}
