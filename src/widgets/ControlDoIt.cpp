#include "ControlDoIt.h"

#include <QGroupBox>

#include "IndicatorColors.h"
#include "PictureButton.h"
#include "ControlAccess.h"
#include "SelfBuiltBlocks.h"
#include "Shapes.h"
#include "device/model/KVControl.h"

namespace {
constexpr int kCaptionPoints = 10;
const QRect kButtonGeometry(9, 22, 38, 38);
constexpr int kIndicatorSize = 24;
constexpr QRgb kIndicatorTopLeft = 0x2B2A2A;
constexpr QRgb kIndicatorBottomRight = 0x9C9C9C;
// An item's first character stands for one byte of the device's text.
constexpr int kLargestByte = 0xFF;

// The colour code that value-list item carries in its first byte; nothing for
// a value that indexes no item, for an empty item, or for a character that is
// no byte (device texts are Latin-1).
std::optional<qint64> ItemCode(const QStringList& items, qint64 value) {
  if (value < 0 || value >= items.size()) return std::nullopt;
  const QString& item = items.at(value);
  if (item.isEmpty() || item.at(0).unicode() > kLargestByte) return std::nullopt;
  return item.at(0).unicode();
}
}  // namespace

ControlDoIt::ControlDoIt() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(QStringLiteral("TextBox"), this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  mDoItButton = new PictureButton(mControlBox);
  mDoItButton->setObjectName(QStringLiteral("DoItButton"));
  mDoItButton->setGeometry(kButtonGeometry);
  mDoItButton->SetAcceptFocus(false);
  mDoItButton->CaptionAlign = PictureButton::kAlignCentre;
  mDoItButton->CaptionPlacement = PictureButton::kCaptionOverIcon;
  mDoItButton->IconAlign = PictureButton::kAlignCentre;
  mDoItButton->MacButtonType = PictureButton::kFrameBevel;
  connect(mDoItButton, &PictureButton::Action, this, &ControlDoIt::DoItButton_Action);

  mIndicator = new RectangleShape(mDoItButton);
  mIndicator->setObjectName(QStringLiteral("Indicator"));
  mIndicator->setGeometry((kButtonGeometry.width() - kIndicatorSize) / 2, (kButtonGeometry.height() - kIndicatorSize) / 2,
                          kIndicatorSize, kIndicatorSize);
  mIndicator->setFillColor(QColor::fromRgb(kInitialColor));
  mIndicator->setBorderColors(QColor::fromRgb(kIndicatorTopLeft), QColor::fromRgb(kIndicatorBottomRight));
}

void ControlDoIt::Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  userInput = false;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  UpdateDisplay();
}

void ControlDoIt::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setEnabled(control->controlEnabled);
  if (control->controlValueList.isEmpty()) {
    // A control without a list has no state to show; the square stays away.
    mIndicator->setVisible(false);
  } else if (const auto code = ItemCode(control->controlValueList, control->controlValueCurrent)) {
    if (const auto color = IndicatorColors::ColorFor(*code)) indColor = *color;
  }
  mIndicator->setFillColor(QColor::fromRgb(indColor));
}

void ControlDoIt::DoItButton_Action() {
  SelfBuiltBlocks::Queue(*this, SelfBuiltBlocks::SetValueBlock(controlNumber, 0, SelfBuiltBlocks::kModeNormal));
}
