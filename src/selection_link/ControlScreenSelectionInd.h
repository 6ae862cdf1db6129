#pragma once
#include <QImage>
#include <QRgb>
#include <QString>

#include "device/interface/KVControlContainer.h"

class QGroupBox;
class QLabel;
class QPainter;

// The screen-selection indicator of a device's panel: a small picture of the
// input the device receives, with the selected region and the two sizes in
// pixels. What it draws comes from the device's Tavi, not from the control it
// stands for; it registers itself with that Tavi when it opens, and the Tavi
// redraws it when the device reports a changed selection.
class ControlScreenSelectionInd : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 336;
  static constexpr int kDesignHeight = 230;

  explicit ControlScreenSelectionInd(QWidget* parent = nullptr);

  QRgb colorSelection = 0x426A94;
  QRgb colorSelectionSelected = 0x124C71;
  // The finished picture the canvas shows; made anew by every update.
  QImage sdBuffer;
  // Chooses colorSelectionSelected over colorSelection; nothing sets it.
  bool selActive = false;
  // After an update: the selection in canvas pixels, and the two size texts.
  qint64 selLeft = 0;
  qint64 selTop = 0;
  qint64 selWidth = 0;
  qint64 selHeight = 0;
  QString selText;
  QString scrnText;

  // The device control's own value is not shown.
  void UpdateDisplay() override {}
  void Open() override { Event_Open(); }
  // Takes the control's name as caption and registers with the owner's Tavi.
  void Event_Open();
  // Recomputes and redraws the picture from the owner's Tavi.
  virtual void SpecialUpdateDisplay();

  QGroupBox* ControlBox() const { return mControlBox; }
  QWidget* sdCanvas() const { return mCanvas; }
  QLabel* LoadingStatic() const { return mLoadingStatic; }

  void sdCanvas_Paint(QPainter& g);
  // A double click on the picture does nothing.
  void sdCanvas_DoubleClick() {}

 private:
  void DrawNoInput();
  void DrawSelection(qint64 screenWidth, qint64 screenHeight, qint64 cropLeft, qint64 cropRight, qint64 cropTop,
                     qint64 cropBottom);

  QGroupBox* mControlBox = nullptr;
  QWidget* mCanvas = nullptr;
  QLabel* mLoadingStatic = nullptr;
};
