#pragma once
#include "device/interface/KVControlContainer.h"

class KVTextField;
class QGroupBox;

// The three text widgets: a captioned box with one line of text.
// - ControlEditText (code 10): the user edits the control's text and commits
//   it with Return, Enter or by leaving the field.
// - ControlTextIndicator (code 19): the control's text, read-only.
// - ControlTextBox (code 1): the name of the control's current value in its
//   value list, read-only.
class ControlTextWidget : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 70;
  // Characters the user may type in the editable and indicator fields.
  static constexpr int kTypingLimit = 19;

  QGroupBox* ControlBox() const { return mControlBox; }

 protected:
  ControlTextWidget(const QString& designCaption, const QString& fieldName, bool editable,
                    int typingLimit);
  // Hides, disables or enables the box by the control's display state:
  // 0 enabled, 1 disabled, 2 hidden; other values change nothing.
  void ApplyDisplayState(qint64 controlDisplay);

  QGroupBox* mControlBox = nullptr;
  KVTextField* mField = nullptr;

 private:
  void ShowAgain();
  bool hiddenByDisplayState = false;
};

class ControlEditText : public ControlTextWidget {
  Q_OBJECT
 public:
  ControlEditText();
  ~ControlEditText() override;

  void UpdateDisplay() override;
  void Open() override;

  KVTextField* ControlStringField() const { return mField; }

 private:
  bool ControlStringField_KeyDown(const QString& key);
  void ControlStringField_LostFocus();
  bool ControlStringField_MouseDown(int x, int y);
  void ControlStringField_GotFocus();
  void Event_Open();
  // Stores and sends the field's text when it differs from the control's.
  void CommitText();
};

class ControlTextIndicator : public ControlTextWidget {
  Q_OBJECT
 public:
  ControlTextIndicator();

  void UpdateDisplay() override;
  void Open() override;

  KVTextField* ControlStringField() const { return mField; }

 private:
  void Event_Open();
};

class ControlTextBox : public ControlTextWidget {
  Q_OBJECT
 public:
  ControlTextBox();

  void UpdateDisplay() override;
  void Open() override;

  KVTextField* ValueField() const { return mField; }

 private:
  void Event_Open();
};
