#pragma once
#include <QRgb>

#include "device/interface/KVControlContainer.h"

class PictureButton;
class QGroupBox;
class RectangleShape;

// A square action button under a frame with the control's name. A press
// sends value 0 to the control; the colour square in the button shows the
// state that the control's value list encodes: the first byte of the list
// item at the current value is a code of the indicator colour table.
class ControlDoIt : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 56;
  static constexpr int kDesignHeight = 70;
  static constexpr QRgb kInitialColor = 0x000000;

  ControlDoIt();

  void UpdateDisplay() override;
  // The open event: caption from the control, then a refresh.
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  PictureButton* DoItButton() const { return mDoItButton; }
  RectangleShape* Indicator() const { return mIndicator; }

  void DoItButton_Action();

  // The colour last taken from the table.
  QRgb indColor = kInitialColor;

 private:
  QGroupBox* mControlBox = nullptr;
  PictureButton* mDoItButton = nullptr;
  RectangleShape* mIndicator = nullptr;
};
