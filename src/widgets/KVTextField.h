#pragma once
#include <QLineEdit>
#include <functional>

// The single-line text field of the device widgets, with the events the
// widgets handle: KeyDown (the key as one character; true consumes it),
// MouseDown (true consumes the press), GotFocus and LostFocus.
//
// It keeps the widgets' behaviour where Qt's field would differ:
// - The window losing or regaining activation (or a context menu opening)
//   moves Qt's focus out and back in; that is not the user leaving or
//   entering the field, so neither event is raised for it. Nor is LostFocus
//   raised when Qt takes the focus from a field being disabled or hidden:
//   FocusWithdrawn is raised instead, and nothing is committed.
// - The typing limit applies to typing only: a text set by the program is
//   shown whole however long it is (Qt's maxLength would cut it), and the
//   user may shorten such a text but not lengthen it beyond the limit.
// - ClearFocusQuietly gives up the focus without raising LostFocus, for a
//   commit by key that has already committed what leaving would commit.
class KVTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit KVTextField(QWidget* parent = nullptr);

  std::function<bool(const QString& key)> KeyDown;
  std::function<bool(int x, int y)> MouseDown;
  std::function<void()> GotFocus;
  std::function<void()> LostFocus;
  // The program took the focus: the field was disabled or hidden (a device
  // report disabling or hiding its control, a page going out of view).
  std::function<void()> FocusWithdrawn;

  // Characters the user may type; 0 for no limit.
  void SetTypingLimit(int characters) { typingLimit = characters; }
  int TypingLimit() const { return typingLimit; }

  // Shows a text set by the program, never cut.
  void SetShownText(const QString& text);

  // Removes the keyboard focus from the window so no control keeps it.
  void ClearWindowFocus();
  // The same, without raising this field's LostFocus.
  void ClearFocusQuietly();

  // Drops every handler: the owning widget calls it as it goes, so focus
  // changes during its destruction reach none of its handlers.
  void DetachHandlers();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void LimitTyping(const QString& edited);

  int typingLimit = 0;
  // The text as it stood before the user's latest edit.
  QString acceptedText;
  bool quietFocusOut = false;
};

// Black text on white whatever the theme, as every field of the device
// widgets shows it.
void ShowBlackOnWhite(QLineEdit& field);
