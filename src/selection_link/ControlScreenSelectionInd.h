#pragma once
#include "device/interface/KVControlContainer.h"

// The screen-selection indicator of a device's panel: draws the device's
// selection inside the picture it receives. It registers itself with its
// device's Tavi when it opens.
class ControlScreenSelectionInd : public KVControlContainer {
  Q_OBJECT
 public:
  explicit ControlScreenSelectionInd(QWidget* parent = nullptr);

  // Redraws from the owner's Tavi (picture size, crop edges, aspect).
  virtual void SpecialUpdateDisplay();
};
