/*
 * Builds a framed push button for one control and queues a set-value block with value 0 on each
 * click. The constructor lays out the widgets; Open fills in the caption and ends in
 * UpdateDisplay, which carries over the enabled state alone. Both look the control up anew and
 * return early when there is none.
 */
#include "ControlMedDoIt.h"

#include <QGroupBox>
#include <QPushButton>

#include "ControlAccess.h"
#include "SelfBuiltBlocks.h"
#include "device/model/KVControl.h"

namespace {
constexpr int kCaptionPoints = 10;
constexpr int kButtonPoints = 13;
const QRect kBoxGeometry(0, 13, 164, 57);
// In the widget at (20, 31); the button lies inside the box.
const QRect kButtonGeometry(20, 31 - 13, 124, 20);
}  // namespace

ControlMedDoIt::ControlMedDoIt() {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);

  mControlBox = new QGroupBox(this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(kBoxGeometry);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  mDoItPush = new QPushButton(mControlBox);
  mDoItPush->setObjectName(QStringLiteral("DoItPush"));
  mDoItPush->setGeometry(kButtonGeometry);
  mDoItPush->setFont(ControlAccess::SystemFont(kButtonPoints));
  // Keeps Return pressed elsewhere in a dialog from clicking the button and so sending the value.
  mDoItPush->setAutoDefault(false);
  mDoItPush->setDefault(false);
  mDoItPush->setFocusPolicy(Qt::NoFocus);
  connect(mDoItPush, &QPushButton::clicked, this, &ControlMedDoIt::DoItPush_Action);
}

void ControlMedDoIt::Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  userInput = false;
  mDoItPush->setText(SelfBuiltBlocks::PlainCaption(control->controlName));
  UpdateDisplay();
}

void ControlMedDoIt::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setEnabled(control->controlEnabled);
}

// Needs no control lookup: the block is addressed by controlNumber alone.
void ControlMedDoIt::DoItPush_Action() {
  SelfBuiltBlocks::Queue(*this, SelfBuiltBlocks::SetValueBlock(controlNumber, 0, SelfBuiltBlocks::kModeNormal));
}
