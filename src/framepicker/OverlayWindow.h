#pragma once
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

// A borderless, top-most window over one screen that shows a content picture
// through a mask picture (black opaque, white transparent, grey in between),
// times an overall opacity. What it presents is one premultiplied picture,
// which a compositing manager blends with what lies below. Where none runs
// (its X screen's _NET_WM_CM_S<n> selection has no owner) the window would
// show that picture on black over the whole screen; it is shaped to the
// picture's visible pixels instead, so the rest of the screen shows as it is
// and only those pixels take the pointer. Tests read the picture whole from
// ComposedImage().
class OverlayWindow : public QWidget {
  Q_OBJECT
 public:
  // noActivate: showing it never takes the keyboard focus; topMost: it stays
  // above ordinary windows.
  OverlayWindow(int left, int top, int width, int height, bool noActivate, bool topMost);

  qint64 Left() const { return x(); }
  qint64 Top() const { return y(); }
  qint64 Width() const { return width(); }
  qint64 Height() const { return height(); }
  void setLeft(qint64 left);
  void setTop(qint64 top);
  void setWidth(qint64 width);
  void setHeight(qint64 height);

  // The pictures are the caller's; they must outlive their use here.
  void setPict(const QImage* content) { pict = content; }
  void setMask(const QImage* mask) { maskPict = mask; }
  // X windows of this kind cast no shadow; kept for the callers' sake.
  void setHasShadow(bool on) { shadow = on; }
  // A press on the window keeps its drag's events here (the toolkit's
  // implicit grab); kept for the callers' sake.
  void setAutoCaptureMouse(bool on) { autoCapture = on; }
  void setAlpha(double alpha);
  double Alpha() const { return alpha; }
  // true: presses, moves and releases go to whatever lies below.
  void setIgnoreMouseClicks(bool ignore);
  bool IgnoreMouseClicks() const { return ignoreClicks; }

  // Presents the current pictures.
  void Update();
  // Presents them and shows the window.
  void UpdateShow();
  void Hide() { hide(); }
  bool Visible() const { return isVisible(); }
  // Closes the window for good; it goes once the event loop comes back.
  void Close();

  // What the window shows: the last presented pictures at the current opacity,
  // premultiplied ARGB.
  QImage ComposedImage() const;

  // A window of the program that stays in front of the overlay (the control
  // window). The window manager is asked to keep it there each time the
  // overlay is mapped; whatever it does, the overlay leaves that window's
  // frame out of its own shape, so the window shows and takes its presses
  // also where the overlay lies above it.
  void setWindowInFront(QWidget* window);
  // True while the window is shaped to its visible pixels (no compositor).
  bool ShapedToPicture() const { return shaped; }

  // The pixels of a premultiplied picture that are not fully transparent, as
  // a region in canonical band form (rows with the same runs share one band).
  static QRegion VisibleRegion(const QImage& picture);

 protected:
  // Positions relative to the window's top-left corner; true when handled.
  virtual bool MouseDown(qint64 x, qint64 y, qint64 modifiers) { return false; }
  virtual bool MouseMoved(qint64 x, qint64 y, qint64 modifiers) { return false; }
  virtual bool MouseUp(qint64 x, qint64 y, qint64 modifiers) { return false; }
  // Every pointer position the window learns from its events, in its own pixels.
  virtual void PointerSeen(QPoint local) {}

  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void compose();
  void applyInputFlags();
  // Shapes the window to the composed picture where no compositor runs, and
  // to the whole window where one does, less the frame of the window in
  // front; a window with nothing left out where a compositor runs is unshaped.
  void applyShape();
  // The frame of the window in front, in this window's pixels, while it is
  // shown on the same X screen; else empty.
  QRegion frontCutOut() const;

  const QImage* pict = nullptr;
  const QImage* maskPict = nullptr;
  // Content times mask, opacity not yet applied; kept between presentations.
  QImage composed;
  // The composed picture's visible pixels, worked out again only after the
  // picture changed and only while they shape the window.
  QRegion visible;
  bool visibleStale = true;
  double alpha = 1.0;
  bool ignoreClicks = false;
  bool shadow = true;
  bool autoCapture = false;
  bool shaped = false;
  QPointer<QWidget> windowInFront;
};
