#pragma once
#include <QSlider>

// A slider that stands vertically when it is placed taller than wide, with a
// minimum-and-maximum setter and a plain value property. The audio level
// widgets use it as their fader.
class kvSlider : public QSlider {
  Q_OBJECT
 public:
  explicit kvSlider(QWidget* parent = nullptr);

  int ActualValue() const { return value(); }
  void SetActualValue(int value) { setValue(value); }
  // Minimum first, then maximum.
  void SetMinMax(int minimum, int maximum);

  // For the owning widget to mark that the user is moving the slider; the
  // slider itself never reads or writes it.
  bool userInput = false;

  // Decides the orientation from the slider's placed size, once. Runs by
  // itself when the slider is first shown; an owner may call it earlier.
  void Event_Open();

 protected:
  void showEvent(QShowEvent* event) override;
  // The fader moves only when the user takes hold of it: a wheel turned over
  // a panel never changes a level behind the user's back.
  void wheelEvent(QWheelEvent* event) override;

 private:
  bool opened = false;
};
