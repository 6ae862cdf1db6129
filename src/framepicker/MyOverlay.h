#pragma once
#include "OverlayWindow.h"

// The base of Framepicker's overlay: the heartbeat and the application reach
// the overlay through these two operations.
class MyOverlay : public OverlayWindow {
  Q_OBJECT
 public:
  using OverlayWindow::OverlayWindow;
  // Prepares the overlay: size, pictures, options.
  virtual void Init() {}
  // One step of the periodic poll.
  virtual void Refresh() {}
};
