#pragma once
#include "OutputControlWindow.h"

// Framepicker's control window (placeholder until its layout lands).
class OutputControlWindowMac : public OutputControlWindow {
  Q_OBJECT
 public:
  explicit OutputControlWindowMac(QWidget* parent = nullptr);
  void UpdateControls() override {}
};
