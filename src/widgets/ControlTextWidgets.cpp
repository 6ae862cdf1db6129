/*
 * Provides three text widgets on a shared frame and field: one editable, which sends changes, and
 * two read-only, which mirror the control. In the editable one, a press or gained focus sets
 * userInput, which shields the text from refreshes until a commit key or the loss of focus runs
 * CommitText. That method compares the field with the control's text and sends nothing when they
 * match. ControlEditText and ControlTextIndicator take their visible state from ApplyDisplayState,
 * whereas ControlTextBox goes by controlEnabled alone.
 */
#include "ControlTextWidgets.h"

#include <QGroupBox>

#include "ControlAccess.h"
#include "KVTextField.h"
#include "KeyText.h"
#include "SelfBuiltBlocks.h"
#include "core/SingleByteTextValidator.h"
#include "device/model/TextFit.h"

namespace {
constexpr int kCaptionPoints = 10;
constexpr qint64 kDisplayEnabled = 0;
constexpr qint64 kDisplayDisabled = 1;
constexpr qint64 kDisplayHidden = 2;
}  // namespace

// ---- The shared box and field -----------------------------------------------

ControlTextWidget::ControlTextWidget(const QString& designCaption, const QString& fieldName,
                                     bool editable, int typingLimit) {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);

  mControlBox = new QGroupBox(designCaption, this);
  mControlBox->setObjectName(QStringLiteral("ControlBox"));
  mControlBox->setGeometry(0, 0, kDesignWidth, kDesignHeight);
  mControlBox->setFont(ControlAccess::SystemFont(kCaptionPoints));

  mField = new KVTextField(mControlBox);
  mField->setObjectName(fieldName);
  mField->setGeometry(8, 30, 149, 22);
  mField->setReadOnly(!editable);
  mField->SetTypingLimit(typingLimit);
  ShowBlackOnWhite(*mField);
}

// Both hidden and disabled switch the box off, but only hidden sets hiddenByDisplayState, which
// lets a later change from 2 to 0 or 1 bring the widget back. Any other code leaves the widget as
// it was.
void ControlTextWidget::ApplyDisplayState(qint64 controlDisplay) {
  switch (controlDisplay) {
    case kDisplayEnabled:
      mControlBox->setEnabled(true);
      ShowAgain();
      break;
    case kDisplayDisabled:
      mControlBox->setEnabled(false);
      ShowAgain();
      break;
    case kDisplayHidden:
      mControlBox->setEnabled(false);
      hiddenByDisplayState = true;
      hide();
      break;
    default:
      break;
  }
}

void ControlTextWidget::ShowAgain() {
  // Only a widget this refresh hid comes back; its page shows it.
  if (!hiddenByDisplayState) return;
  // Cleared so that a later hide from elsewhere is not undone by the next refresh.
  hiddenByDisplayState = false;
  show();
}

// ---- ControlEditText -------------------------------------------------------

ControlEditText::ControlEditText()
    : ControlTextWidget(QStringLiteral("TextBox"), QStringLiteral("ControlStringField"), true,
                        kTypingLimit) {
  mField->KeyDown = [this](const QString& key) { return ControlStringField_KeyDown(key); };
  mField->LostFocus = [this] { ControlStringField_LostFocus(); };
  mField->FocusWithdrawn = [this] { ControlAccess::DropUnfinishedEntry(*this); };
  mField->MouseDown = [this](int x, int y) { return ControlStringField_MouseDown(x, y); };
  mField->GotFocus = [this] { ControlStringField_GotFocus(); };
  // The field is the validator's parent and deletes it, because setValidator takes no ownership.
  mField->setValidator(new SingleByteTextValidator(mField));
}

// The field outlives this body, and its handlers hold this; detached, they cannot run while the
// rest of the widget is torn down.
ControlEditText::~ControlEditText() { mField->DetachHandlers(); }

void ControlEditText::Open() { Event_Open(); }

void ControlEditText::Event_Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  mField->SetShownText(control->controlString);
  UpdateDisplay();
}

void ControlEditText::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // The display state applies even during an entry; only the text below waits for its end.
  ApplyDisplayState(control->controlDisplay);
  if (!userInput) mField->SetShownText(control->controlString);
}

void ControlEditText::CommitText() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  // A device may hold a text longer than a set-string block: the field
  // shows it whole, and only a text the user changed is sent.
  const QString entered = mField->text();
  // The comparison ignores case: a change from abc to ABC alone counts as no change.
  if (entered.compare(control->controlString, Qt::CaseInsensitive) == 0) return;
  // The block holds 37 bytes of text: a longer change is cut to what fits,
  // and the field shows what is sent.
  const QString sent = FitDeviceText(entered, Korvel::kMaxSetStringBytes);
  if (sent != entered) mField->SetShownText(sent);
  // The model takes the text first, so a second commit of the same edit
  // finds nothing to send.
  control->controlString = sent;
  ControlAccess::SendText(*this, sent);
}

bool ControlEditText::ControlStringField_KeyDown(const QString& key) {
  if (!KeyText::IsCommit(key)) return false;
  // Giving up the focus would commit the same text; this commit does it.
  mField->ClearFocusQuietly();
  CommitText();
  // Cleared only after CommitText has read the field, since a refresh before that could put the
  // old text back over the entry.
  userInput = false;
  return true;
}

void ControlEditText::ControlStringField_LostFocus() {
  // With the device gone there is nothing to commit to, and userInput stays as it is.
  if (!ControlAccess::OwnerAlive(*this)) return;
  // The focus has already gone where the user took it.
  CommitText();
  userInput = false;
}

bool ControlEditText::ControlStringField_MouseDown(int, int) {
  userInput = true;
  return false;
}

// Covers focus that arrives by keyboard, where no press sets the flag.
void ControlEditText::ControlStringField_GotFocus() { userInput = true; }

// ---- ControlTextIndicator ----------------------------------------------------

ControlTextIndicator::ControlTextIndicator()
    : ControlTextWidget(QStringLiteral("TextIndicator"), QStringLiteral("ControlStringField"), false,
                        kTypingLimit) {}

void ControlTextIndicator::Open() { Event_Open(); }

void ControlTextIndicator::Event_Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  mField->SetShownText(control->controlString);
  UpdateDisplay();
}

void ControlTextIndicator::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setEnabled(control->controlEnabled);
  mField->SetShownText(control->controlString);
  // Comes last so that it overrides controlEnabled: with controlEnabled true and display code 1
  // the box ends up disabled. Only a code other than 0, 1 and 2 leaves controlEnabled in force.
  ApplyDisplayState(control->controlDisplay);
}

// ---- ControlTextBox ---------------------------------------------------------

ControlTextBox::ControlTextBox()
    : ControlTextWidget(QStringLiteral("TextBox"), QStringLiteral("ValueField"), false, 0) {}

void ControlTextBox::Open() { Event_Open(); }

void ControlTextBox::Event_Open() {
  const auto control = ControlAccess::ControlOf(*this);
  if (!control) return;
  mControlBox->setTitle(SelfBuiltBlocks::PlainCaption(control->controlName));
  // The text is left to the refresh, which fetches it from the device.
  UpdateDisplay();
}

void ControlTextBox::UpdateDisplay() {
  const auto control = ControlAccess::ControlOf(*this);
  // The text is asked of the device by control number and not read from controlString as in the
  // other two widgets, so a live device is needed besides the control. The lock keeps it alive
  // through the call.
  const auto device = owner.lock();
  if (!control || !device) return;
  mField->SetShownText(device->GetControlString(controlNumber));
  mControlBox->setEnabled(control->controlEnabled);
}
