#pragma once
#include <optional>

#include "device/interface/KVControlContainer.h"

class MyUpDown;
class NumberField;
class QGroupBox;
class QLabel;
class QPushButton;
class UltimateSlider;

// Widget code 0: a numeric control as a slider with a number field, its unit,
// a Default button, an arrow pair and tick marks for both ends of the track
// and the default value.
class ControlSlider : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 510;
  static constexpr int kDesignHeight = 70;
  static constexpr int kEntryTimeOutMs = 650;
  static constexpr int kArrowRepeatMs = 100;

  ControlSlider();
  ~ControlSlider() override;

  void UpdateDisplay() override;
  void Open() override;

  QGroupBox* ControlBox = nullptr;
  QPushButton* DefaultButton = nullptr;
  UltimateSlider* mySlider = nullptr;
  NumberField* ValueField = nullptr;
  MyUpDown* MyUpDownAdj = nullptr;
  QLabel* UnitLabel = nullptr;

  // Where the three ticks stand (x in the widget); the default tick is
  // missing (nullopt) when the range is empty.
  struct Ticks {
    int left = 0;
    int right = 0;
    std::optional<int> defaultTick;
  };
  Ticks TickPositions() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Event_Open();
  void Event_Paint();
  void DefaultButton_Action();
  bool ValueField_KeyDown(const QString& key);
  void ValueField_LostFocus();
  bool ValueField_MouseDown(int x, int y);
  bool mySlider_MouseDown(int x, int y);
  void mySlider_ValueChanged(int initialValue, int source);
  void mySlider_ChangeFinished(bool changed, int initialValue, bool outside, int source);
  bool mySlider_MouseWheel(int x, int y, int deltaX, int deltaY);
  void MyUpDownAdj_Open();
  void MyUpDownAdj_ValueChange(int direction);
  void Commit();
};
