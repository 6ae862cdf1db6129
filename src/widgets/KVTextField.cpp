#include "KVTextField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include "KeyText.h"

namespace {
// Focus moves that are no decision of the user about this field.
bool IsWindowFocusChange(Qt::FocusReason reason) {
  return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}
}  // namespace

KVTextField::KVTextField(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textEdited, this, [this](const QString& edited) { LimitTyping(edited); });
}

void ShowBlackOnWhite(QLineEdit& field) {
  // Only the two roles set here override the field's own palette, so one
  // palette serves every field; building one per field copied the whole
  // palette (every role of every group) for each field made.
  static const QPalette blackOnWhite = [] {
    QPalette colours;
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, Qt::black);
    return colours;
  }();
  field.setPalette(blackOnWhite);
}

void KVTextField::SetShownText(const QString& text) {
  // Qt's own limit stays off (it would cut program texts); typing is
  // limited in LimitTyping instead.
  setText(text);
  acceptedText = text;
}

void KVTextField::LimitTyping(const QString& edited) {
  const qsizetype allowed = std::max<qsizetype>(typingLimit, acceptedText.size());
  if (typingLimit > 0 && edited.size() > allowed) {
    // Drop the excess of what was just inserted before the caret, as a
    // length-limited field would.
    const qsizetype excess = edited.size() - allowed;
    const int caret = cursorPosition();
    QString kept = edited;
    const qsizetype from = std::max<qsizetype>(0, caret - excess);
    kept.remove(from, caret - from);
    setText(kept);
    setCursorPosition(int(from));
  }
  acceptedText = text();
}

void KVTextField::ClearWindowFocus() {
  if (QWidget* focused = window()->focusWidget()) focused->clearFocus();
  clearFocus();
}

void KVTextField::ClearFocusQuietly() {
  QScopedValueRollback<bool> quiet(quietFocusOut, true);
  ClearWindowFocus();
}

void KVTextField::DetachHandlers() {
  KeyDown = nullptr;
  MouseDown = nullptr;
  GotFocus = nullptr;
  LostFocus = nullptr;
  FocusWithdrawn = nullptr;
}

void KVTextField::keyPressEvent(QKeyEvent* event) {
  if (KeyDown && KeyDown(KeyText::Of(event))) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void KVTextField::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (MouseDown && MouseDown(at.x(), at.y())) {
    event->accept();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void KVTextField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!IsWindowFocusChange(event->reason()) && GotFocus) GotFocus();
}

void KVTextField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (quietFocusOut || IsWindowFocusChange(event->reason())) return;
  // Qt moves the focus away from a field that is being disabled or hidden
  // (a device report disabling its control, a page going out of view): the
  // program took the focus, the user did not leave, so nothing is committed.
  if (!isEnabled() || !isVisible()) {
    if (FocusWithdrawn) FocusWithdrawn();
    return;
  }
  if (LostFocus) LostFocus();
}
