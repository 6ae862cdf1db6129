#pragma once
#include <QImage>
#include <QWidget>

// A borderless, top-most window over one screen that shows a content picture
// through a mask picture (black opaque, white transparent, grey in between),
// times an overall opacity. What it presents is one premultiplied picture, so
// the look does not depend on a compositor: without one (a bare X server)
// the window shows that picture on black, and tests read it whole from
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

 protected:
  // Positions relative to the window's top-left corner; true when handled.
  virtual bool MouseDown(qint64 x, qint64 y, qint64 modifiers) { return false; }
  virtual bool MouseMoved(qint64 x, qint64 y, qint64 modifiers) { return false; }
  virtual bool MouseUp(qint64 x, qint64 y, qint64 modifiers) { return false; }
  // Every pointer position the window learns from its events, in its own pixels.
  virtual void PointerSeen(QPoint local) {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void compose();
  void applyInputFlags();

  const QImage* pict = nullptr;
  const QImage* maskPict = nullptr;
  // Content times mask, opacity not yet applied; kept between presentations.
  QImage composed;
  double alpha = 1.0;
  bool ignoreClicks = false;
  bool shadow = true;
  bool autoCapture = false;
};
