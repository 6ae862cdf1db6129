#pragma once
#include "device/interface/KVControlContainer.h"

class QGroupBox;
class QPushButton;

// A push button captioned with the control's name; a press sends value 0 to
// the control.
class ControlMedDoIt : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 70;

  ControlMedDoIt();

  void UpdateDisplay() override;
  // The open event: the button's caption from the control, then a refresh.
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  QPushButton* DoItPush() const { return mDoItPush; }

  void DoItPush_Action();

 private:
  QGroupBox* mControlBox = nullptr;
  QPushButton* mDoItPush = nullptr;
};
