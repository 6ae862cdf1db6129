#pragma once
#include <QWidget>

#include "PressRepeat.h"

class PictureButton;

// A pair of arrow buttons, one above the other, that steps a value: a click
// gives one step at the release; holding an arrow repeats the step after
// 500 ms and then every repeatRate ms, and the release gives one more.
class MyUpDown : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 15;
  static constexpr int kDesignHeight = 29;
  // The delay before the first repeat of every press.
  static constexpr int kFirstRepeatMs = 500;
  static constexpr int kIdlePeriodMs = 1000;
  enum Direction { kDown = 0, kUp = 1 };

  explicit MyUpDown(QWidget* parent = nullptr);

  // Direction of the arrow pressed last; kept after the release.
  int activeDirection = kDown;
  // The period of the repeats after the first; a rate of 0 or less keeps
  // them 500 ms apart.
  int repeatRate = 0;

  PictureButton* Up = nullptr;
  PictureButton* Down = nullptr;

  // The repeat period now in force (1000 at rest, 500 from a press on).
  int RepeatPeriod() const { return RepeatTimer.Period(); }
  bool Repeating() const { return RepeatTimer.IsActive(); }

 signals:
  void ValueChange(int direction);

 private:
  bool Up_MouseDown(int x, int y);
  void Up_MouseUp(int x, int y);
  bool Down_MouseDown(int x, int y);
  void Down_MouseUp(int x, int y);
  void RepeatTimer_Action();
  void StartRepeat(PictureButton* button, int direction);

  PressRepeat RepeatTimer;
};
