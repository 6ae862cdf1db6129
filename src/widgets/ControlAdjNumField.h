#pragma once
#include "device/interface/KVControlContainer.h"

class MyUpDown;
class NumberField;
class QGroupBox;
class QLabel;

// An editable number with its unit and an arrow pair. The user commits a
// typed value with Return, Enter or by leaving the field, or steps it one raw
// unit with the arrows; the field shows the device's value again when the
// device reports it. Two layouts share the behaviour: the medium field (code
// 6) and the small field (code 24), which differ in size, arrangement and
// arrow repeat period.
class ControlAdjNumField : public KVControlContainer {
  Q_OBJECT
 public:
  ~ControlAdjNumField() override;

  void UpdateDisplay() override;
  void Open() override;

  QGroupBox* ControlBox = nullptr;
  NumberField* ValueField = nullptr;
  QLabel* UnitLabel = nullptr;
  MyUpDown* MyUpDown1 = nullptr;

 protected:
  struct Layout {
    QSize size;
    QRect valueField;
    int valueFieldPoints;  // 0: the system's default size
    QRect unitLabel;
    Qt::Alignment unitAlignment;
    QString unitDesignText;
    QPoint arrows;
    int repeatRate;
  };
  explicit ControlAdjNumField(const Layout& layout);

 private:
  void Event_Open();
  bool ValueField_MouseDown(int x, int y);
  bool ValueField_KeyDown(const QString& key);
  void ValueField_LostFocus();
  void MyUpDown1_ValueChange(int direction);
  void Commit(bool byKey);

  int repeatRateAtOpen;
};

// Widget code 6: 164 x 70, the unit to the right of the number.
class ControlMedAdjNumField : public ControlAdjNumField {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 70;
  static constexpr int kArrowRepeatMs = 50;
  ControlMedAdjNumField();
};

// Widget code 24: 79 x 70, the unit below the number.
class ControlSmallAdjNumField : public ControlAdjNumField {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 79;
  static constexpr int kDesignHeight = 70;
  static constexpr int kArrowRepeatMs = 100;
  ControlSmallAdjNumField();
};
