#pragma once
#include <QWidget>

// The base of Framepicker's control window: the application refreshes the
// window through UpdateControls whatever its form.
class OutputControlWindow : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // Sets the controls from the application's selection state.
  virtual void UpdateControls() {}
};
