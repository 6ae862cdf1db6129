#pragma once
#include <QColor>
#include <QImage>
#include <QPoint>
#include <optional>

#include "FrameGeometry.h"
#include "MyOverlay.h"

// The crop-frame overlay: covers the output screen, draws the frame, turns
// presses into drags and, through the 25 ms poll, drags into crop edges.
// The edges themselves live in the application object.
class Framepicker : public MyOverlay {
  Q_OBJECT
 public:
  using MyOverlay::MyOverlay;

  void Init() override;
  void Refresh() override;

  bool MouseDown(qint64 x, qint64 y, qint64 modifiers) override;
  bool MouseMoved(qint64 x, qint64 y, qint64 modifiers) override;
  bool MouseUp(qint64 x, qint64 y, qint64 modifiers) override;
  // Paints the frame into both pictures from the application's state; does
  // not present them.
  void DrawFrame();
  // The hit test: the handle code of a press at (x, y).
  qint64 GetLocation(qint64 x, qint64 y) const;
  void SelectionClose();
  void SelectionOpen(qint64 x, qint64 y);
  // Redraws and presents when (x, y) differs from the last drawn position or
  // when forced.
  void SmartUpdate(qint64 x, qint64 y, bool force);

  // Opacity at rest and while a drag is under way.
  static constexpr double kRestAlpha = 0.85;
  static constexpr double kDragAlpha = kRestAlpha * kRestAlpha;
  static constexpr double kLockedAlpha = 0.3;

  // 1 while a drag is under way, else 0.
  qint64 status = 0;
  qint64 activeHandle = 0;
  qint64 clickPosX = 0;
  qint64 clickPosY = 0;
  qint64 previousCropLeft = 0;
  qint64 previousCropRight = 0;
  qint64 previousCropTop = 0;
  qint64 previousCropBottom = 0;
  bool moveX = true;
  bool moveY = true;
  qint64 lastX = 0;
  qint64 lastY = 0;
  QColor colorActive = QColor(0, 0, 0);
  QColor colorInactive = QColor(0, 0, 0);
  QImage overlayContent;
  QImage overlayMask;

  // Tests place the pointer (desktop coordinates) here instead of moving it.
  static inline std::optional<QPoint> fakePointer;

 protected:
  void PointerSeen(QPoint local) override;

 private:
  // The pointer in desktop coordinates: as the overlay's own events last
  // placed it during a drag, else as the system says.
  QPoint pointerPosition() const;

  std::optional<QPoint> pointerLocal;
};
