#pragma once
#include <QString>

#include "KVControlContainer.h"

// Stands in for a widget kind that is not written yet: a framed box of the
// kind's designed size that names the kind and shows its control's name and
// current value, so every panel builds and lays out as it will with the real
// widget. The widget table swaps each one for its real class.
class PlaceholderControl : public KVControlContainer {
  Q_OBJECT
 public:
  PlaceholderControl(const QString& widgetClass, int designedWidth, int designedHeight);

  // The class this placeholder stands for ("ControlSlider", ...).
  QString widgetClass() const { return mwidgetClass; }
  // What the box shows below the class name: control name and value.
  QString caption() const { return mcaption; }
  QString valueText() const { return mvalueText; }

  void UpdateDisplay() override;
  void Open() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString mwidgetClass;
  QString mcaption;
  QString mvalueText;
};
