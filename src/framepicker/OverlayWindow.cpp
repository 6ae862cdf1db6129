#include "OverlayWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

OverlayWindow::OverlayWindow(int left, int top, int width, int height, bool noActivate, bool topMost)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | (topMost ? Qt::WindowStaysOnTopHint : Qt::WindowFlags()) |
                  (noActivate ? Qt::WindowDoesNotAcceptFocus : Qt::WindowFlags())) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
  // Moves without a button reach MouseMoved too.
  setMouseTracking(true);
  setGeometry(left, top, width, height);
}

void OverlayWindow::setLeft(qint64 left) { move(int(left), y()); }
void OverlayWindow::setTop(qint64 top) { move(x(), int(top)); }
void OverlayWindow::setWidth(qint64 width) { resize(int(width), height()); }
void OverlayWindow::setHeight(qint64 height) { resize(width(), int(height)); }

void OverlayWindow::setAlpha(double value) {
  alpha = qBound(0.0, value, 1.0);
  // The window's opacity shows at once, with the pictures last presented.
  update();
}

void OverlayWindow::setIgnoreMouseClicks(bool ignore) {
  ignoreClicks = ignore;
  applyInputFlags();
}

void OverlayWindow::applyInputFlags() {
  // Changing a shown widget's flags would hide and re-create its window;
  // the window system is told through the existing window instead.
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowTransparentForInput, ignoreClicks);
  overrideWindowFlags(flags);
  if (QWindow* window = windowHandle()) window->setFlags(flags);
}

void OverlayWindow::Update() {
  compose();
  update();
}

void OverlayWindow::UpdateShow() {
  compose();
  if (!isVisible()) {
    show();
    // The window is made at the first show; it takes the input flags then.
    applyInputFlags();
  }
  update();
}

void OverlayWindow::Close() {
  hide();
  deleteLater();
}

void OverlayWindow::compose() {
  if (!pict || !maskPict || pict->isNull() || maskPict->isNull()) {
    composed = QImage();
    return;
  }
  const int w = qMin(pict->width(), maskPict->width());
  const int h = qMin(pict->height(), maskPict->height());
  // The same size every time reuses the picture rather than making a new one.
  if (composed.size() != QSize(w, h) || composed.format() != QImage::Format_ARGB32_Premultiplied)
    composed = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  const bool rgb32 = pict->format() == QImage::Format_RGB32 && maskPict->format() == QImage::Format_RGB32;
  for (int row = 0; row < h; ++row) {
    auto* out = reinterpret_cast<QRgb*>(composed.scanLine(row));
    if (rgb32) {
      const auto* in = reinterpret_cast<const QRgb*>(pict->constScanLine(row));
      const auto* mask = reinterpret_cast<const QRgb*>(maskPict->constScanLine(row));
      for (int col = 0; col < w; ++col) {
        // Black in the mask is opaque, white transparent.
        const uint a = 255 - qGreen(mask[col]);
        const QRgb c = in[col];
        out[col] = qRgba(qRed(c) * a / 255, qGreen(c) * a / 255, qBlue(c) * a / 255, a);
      }
    } else {
      for (int col = 0; col < w; ++col) {
        const uint a = 255 - qGreen(maskPict->pixel(col, row));
        const QRgb c = pict->pixel(col, row);
        out[col] = qRgba(qRed(c) * a / 255, qGreen(c) * a / 255, qBlue(c) * a / 255, a);
      }
    }
  }
}

QImage OverlayWindow::ComposedImage() const {
  if (composed.isNull()) return QImage();
  QImage shown(composed.size(), QImage::Format_ARGB32_Premultiplied);
  shown.fill(Qt::transparent);
  QPainter painter(&shown);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setOpacity(alpha);
  painter.drawImage(0, 0, composed);
  return shown;
}

void OverlayWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (composed.isNull()) {
    painter.fillRect(rect(), Qt::transparent);
    return;
  }
  painter.setOpacity(alpha);
  painter.drawImage(0, 0, composed);
}

void OverlayWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  PointerSeen(p);
  if (MouseDown(p.x(), p.y(), event->modifiers()))
    event->accept();
  else
    event->ignore();
}

void OverlayWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  PointerSeen(p);
  if (MouseMoved(p.x(), p.y(), event->modifiers()))
    event->accept();
  else
    event->ignore();
}

void OverlayWindow::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  PointerSeen(p);
  if (MouseUp(p.x(), p.y(), event->modifiers()))
    event->accept();
  else
    event->ignore();
}
