#include "OverlayWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <vector>

#include "platform/WindowSystem.h"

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
  // A compositor that starts or stops changes what the window must be: the
  // screen would turn black behind an unshaped window once none runs.
  connect(&WindowSystem::notifier(), &WindowSystem::Notifier::compositorChanged, this, &OverlayWindow::applyShape);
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
  applyShape();
  update();
}

void OverlayWindow::UpdateShow() {
  compose();
  if (!isVisible()) {
    // The native window first: the X screen it lies on decides its shape,
    // which it takes before it is mapped.
    winId();
    applyShape();
    show();
    // The window is made at the first show; it takes the input flags then.
    applyInputFlags();
    // The window just mapped lies above the program's own window, and a window
    // manager keeps that one in front only of a mapped overlay: it is asked
    // again at every mapping.
    if (windowInFront && windowInFront->isVisible()) WindowSystem::KeepInFront(windowInFront, this);
  } else {
    applyShape();
  }
  update();
}

void OverlayWindow::setWindowInFront(QWidget* window) {
  if (windowInFront) windowInFront->removeEventFilter(this);
  windowInFront = window;
  if (window) window->installEventFilter(this);
  applyShape();
}

bool OverlayWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != windowInFront) return false;
  switch (event->type()) {
    // The cut-out follows the window in front wherever it goes, and goes
    // when it is hidden or minimised.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::WindowStateChange: applyShape(); break;
    case QEvent::Show:
      applyShape();
      // Asked once the window is shown: the toolkit sets its window's hints
      // only after this event, and a window newly mapped lies above the overlay.
      QMetaObject::invokeMethod(
          this,
          [this] {
            if (isVisible() && windowInFront && windowInFront->isVisible())
              WindowSystem::KeepInFront(windowInFront, this);
          },
          Qt::QueuedConnection);
      break;
    default: break;
  }
  return false;
}

void OverlayWindow::Close() {
  hide();
  deleteLater();
}

void OverlayWindow::compose() {
  visibleStale = true;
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

void OverlayWindow::applyShape() {
  shaped = !WindowSystem::CompositorRunning(this);
  const QRegion cut = frontCutOut();
  if (!shaped && cut.isEmpty()) {
    clearMask();
    return;
  }
  QRegion region;
  if (shaped) {
    if (visibleStale) {
      visible = VisibleRegion(composed);
      visibleStale = false;
    }
    region = visible - cut;
  } else {
    region = QRegion(rect()) - cut;
  }
  // An empty mask would mean no shape at all: a window with nothing to show
  // keeps one pixel outside itself, which shows nothing and takes no pointer.
  // (The mask picture's setter hides the widget's own.)
  if (region.isEmpty()) region = QRegion(-1, -1, 1, 1);
  if (region != mask()) QWidget::setMask(region);
}

QRegion OverlayWindow::frontCutOut() const {
  const QWidget* front = windowInFront;
  if (!front || !front->isVisible() || front->isMinimized()) return QRegion();
  // Windows of different X screens share no pixels, whatever their coordinates.
  const QScreen* mine = screen();
  const QScreen* theirs = front->screen();
  if (!mine || !theirs || !mine->virtualSiblings().contains(const_cast<QScreen*>(theirs))) return QRegion();
  // The window system's own frame, title bar included, as it stands now: the
  // widget's copy of the frame's margins is renewed only when it moves.
  const QWindow* handle = front->windowHandle();
  const QRect frame = handle ? handle->frameGeometry() : front->frameGeometry();
  return QRegion(frame.translated(-geometry().topLeft())) & rect();
}

QRegion OverlayWindow::VisibleRegion(const QImage& picture) {
  QRegion region;
  if (picture.isNull()) return region;
  if (!picture.hasAlphaChannel()) return QRegion(picture.rect());
  const bool argb32 =
      picture.format() == QImage::Format_ARGB32_Premultiplied || picture.format() == QImage::Format_ARGB32;
  const QImage argb = argb32 ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  std::vector<QRect> bands;
  // The runs of visible pixels of the band under way and of the row read now.
  std::vector<std::pair<int, int>> bandRuns, rowRuns;
  int bandTop = 0;
  const auto closeBand = [&](int bottom) {
    for (const auto& [left, right] : bandRuns) bands.emplace_back(QPoint(left, bandTop), QPoint(right, bottom));
  };
  const int width = argb.width();
  for (int y = 0; y < argb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    rowRuns.clear();
    for (int x = 0; x < width;) {
      if (qAlpha(row[x]) == 0) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < width && qAlpha(row[x]) != 0) ++x;
      rowRuns.emplace_back(left, x - 1);
    }
    if (rowRuns == bandRuns) continue;
    closeBand(y - 1);
    bandRuns.swap(rowRuns);
    bandTop = y;
  }
  closeBand(argb.height() - 1);
  // Bands in row order, runs in column order, never touching: the form setRects takes as it is.
  region.setRects(bands.data(), int(bands.size()));
  return region;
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
