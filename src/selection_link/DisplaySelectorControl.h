#pragma once
#include <QImage>
#include <QWidget>

#include "core/HalvCoreGUI.h"

// The screen chooser of the Settings window's Selection page: a miniature of
// the desktop, every screen at its true relative place and size, the screen
// Framepicker works on highlighted with Framepicker's icon. A click on a
// screen makes it Framepicker's screen, stores it, and restarts a connected
// Framepicker so that it comes up there.
class DisplaySelectorControl : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 480;
  static constexpr int kDesignHeight = 320;

  explicit DisplaySelectorControl(QWidget* parent = nullptr);

  // The panel's picture, made when the panel opens and redrawn by Update.
  QImage buffer;
  // What the last Update drew from: a click maps back through these.
  HalvCoreGUI::ScreenLayout myScreenLayout;
  double scaleRatio = 0;
  QImage screenPicture;
  int screenPicturePosX = 0;
  int screenPicturePosY = 0;

  // Redraws buffer from the current screens, Framepicker's screen and the
  // light or dark appearance; the caller asks for the repaint.
  void Update();
  void Event_Open();
  // Chooses the screen under (x, y), panel coordinates.
  void MouseUp(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};
