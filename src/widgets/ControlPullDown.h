#pragma once
#include "device/interface/KVControlContainer.h"

class QComboBox;
class QGroupBox;

// A choice among the texts of the control's value list, as a pop-up menu
// under a frame with the control's name. The device's value is the index of
// the chosen row. A press on the pop-up starts a choice (userInput): until
// the choice is made, refreshes leave the widget alone.
class ControlPullDown : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 70;

  ControlPullDown();

  void UpdateDisplay() override;
  // The open event: caption and rows from the control, then a refresh.
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  QComboBox* PopupMenu() const { return mPopupMenu; }

  // Sends the chosen row when the change follows a press on the pop-up.
  void PopupMenu_Change();
  // Starts a choice; false lets the pop-up open its menu.
  bool PopupMenu_MouseDown(int x, int y);

 private:
  QGroupBox* mControlBox = nullptr;
  QComboBox* mPopupMenu = nullptr;
};
