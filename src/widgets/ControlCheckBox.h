#pragma once
#include "device/interface/KVControlContainer.h"

class QCheckBox;
class QGroupBox;

// An on/off control as a check box under a frame with the control's name.
// The box never changes its own state: a click sends the opposite of what it
// shows, and the box follows the device's value when it comes back.
class ControlCheckBox : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 70;

  ControlCheckBox();

  void UpdateDisplay() override;
  // The open event: captions from the control, then a refresh.
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  QCheckBox* CheckBox() const { return mCheckBox; }

  // A press on the box is claimed, so the box does not toggle itself.
  bool CheckBox_MouseDown(int x, int y);
  // The release, wherever it happens, queues the opposite of the shown state.
  bool CheckBox_MouseUp(int x, int y);

 private:
  QGroupBox* mControlBox = nullptr;
  QCheckBox* mCheckBox = nullptr;
};
