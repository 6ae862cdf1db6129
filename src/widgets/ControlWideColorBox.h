#pragma once
#include <QRgb>

#include "device/interface/KVControlContainer.h"

class OvalShape;
class QGroupBox;
class QLabel;

// A state light: a coloured dot beside the control's unit name, under a frame
// with the control's name. The dot shows the control's value through the
// indicator colour table; a value without an entry keeps the last colour.
// Display only: it never sends.
class ControlWideColorBox : public KVControlContainer {
  Q_OBJECT
 public:
  // The frame stays this wide inside the wider area the panel gives it.
  static constexpr int kDesignWidth = 120;
  static constexpr int kDesignHeight = 70;
  // Light grey, the colour of code 0: what a first value without an entry shows.
  static constexpr QRgb kInitialColor = 0xE3E3E3;

  ControlWideColorBox();

  void UpdateDisplay() override;
  // The open event: captions from the control, then a refresh.
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  QLabel* UnitLabel() const { return mUnitLabel; }
  OvalShape* Indicator() const { return mIndicator; }

  // The colour last taken from the table.
  QRgb indColor = kInitialColor;

 private:
  QGroupBox* mControlBox = nullptr;
  QLabel* mUnitLabel = nullptr;
  OvalShape* mIndicator = nullptr;
};
