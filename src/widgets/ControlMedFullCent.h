#pragma once
#include "device/interface/KVControlContainer.h"

class PictureButton;
class QGroupBox;

// The full-screen control of a device that takes its picture from a computer
// screen: "Full Screen" sends value 0 to the control, "Center" sends a screen
// selection of half the picture's width centred in it.
class ControlMedFullCent : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 70;

  // Aspect codes of the device's screen selection.
  static constexpr qint64 kAspect4To3 = 0;
  static constexpr qint64 kAspectManual = 1;
  static constexpr qint64 kAspect16To9 = 2;

  struct Selection {
    qint64 left, right, top, bottom, aspect;
    bool operator==(const Selection&) const = default;
  };
  // The centred selection for a picture of that size and aspect code.
  static Selection CenteredSelection(qint64 screenWidth, qint64 screenHeight, qint64 aspect);

  ControlMedFullCent();

  void UpdateDisplay() override;
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  PictureButton* myFullscreenButton() const { return mFullscreenButton; }
  PictureButton* CenterButton() const { return mCenterButton; }

  void myFullscreenButton_Action();
  void CenterButton_Action();

 private:
  QGroupBox* mControlBox = nullptr;
  PictureButton* mFullscreenButton = nullptr;
  PictureButton* mCenterButton = nullptr;
};
