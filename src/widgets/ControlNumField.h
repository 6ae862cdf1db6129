#pragma once
#include "device/interface/KVControlContainer.h"

class QGroupBox;
class QLabel;
class QLineEdit;

// Widget code 4: a numeric control shown read-only, scaled by its decimal
// places, with its unit. It never sends anything.
class ControlNumField : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 70;

  ControlNumField();

  void UpdateDisplay() override;
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  QLabel* UnitLabel() const { return mUnitLabel; }
  QLineEdit* ValueField() const { return mValueField; }

 private:
  void Event_Open();

  QGroupBox* mControlBox = nullptr;
  QLineEdit* mValueField = nullptr;
  QLabel* mUnitLabel = nullptr;
};
