// The crop frame painted into the overlay's content and mask pictures.
#include <QFontMetrics>
#include <QPainter>

#include "App.h"
#include "Framepicker.h"
#include "ScreenWatch.h"
#include "core/HalvCore.h"

namespace {
constexpr double kBand = 14;          // the band's width around the crop window
constexpr double kOval = 24;          // a handle's content oval
constexpr double kMaskOval = 26;      // its grey rim in the mask
constexpr double kDarkenFactor = 3;
constexpr int kWarningFontPixels = 13;
constexpr int kWarningWrapWidth = 1000;
// Edges may come from the web endpoint as any 64-bit number. Held within
// this range the frame draws the same on any screen (what lies beyond falls
// outside the picture either way), and painter coordinates stay sane.
constexpr qint64 kDrawLimit = qint64(1) << 20;

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kMaskHalf(0x80, 0x80, 0x80);
const QColor kMaskStripe(0x60, 0x60, 0x60);
const QColor kWarningBox(0xFF, 0x33, 0x33);

QColor rgbOf(quint32 color) { return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }

double drawable(qint64 value) { return double(qBound(-kDrawLimit, value, kDrawLimit)); }

// Filled areas cover columns left to left + width - 1; an outline is that
// area's one-pixel border; lines here are all horizontal or vertical, one
// pixel wide, both end points included.
void fill(QPainter& p, double left, double top, double width, double height, const QColor& colour) {
  p.fillRect(QRectF(left, top, width, height), colour);
}
void outline(QPainter& p, double left, double top, double width, double height, const QColor& colour) {
  fill(p, left, top, width, 1, colour);
  fill(p, left, top + height - 1, width, 1, colour);
  fill(p, left, top, 1, height, colour);
  fill(p, left + width - 1, top, 1, height, colour);
}
void hline(QPainter& p, double x1, double x2, double y, const QColor& colour) { fill(p, x1, y, x2 - x1 + 1, 1, colour); }
void vline(QPainter& p, double x, double y1, double y2, const QColor& colour) { fill(p, x, y1, 1, y2 - y1 + 1, colour); }
void oval(QPainter& p, double left, double top, double size, const QColor& colour) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(left, top, size, size));
  p.setRenderHint(QPainter::Antialiasing, false);
}

struct Handle {
  qint64 code;
  bool manualOnly;
  QPointF oval;     // the content oval's corner
  QRectF rect;      // the content rectangle
  QPointF maskRim;  // the mask's grey oval's corner
};
}  // namespace

void Framepicker::DrawFrame() {
  const App* app = theApp();
  // No selection yet: the pictures keep what they hold.
  const __int128 sum = __int128(app->cropLeft) + app->cropRight + app->cropTop + app->cropBottom;
  if (sum == 0) return;
  if (overlayContent.isNull() || overlayMask.isNull()) return;

  colorActive = rgbOf(HalvCore::DarkenColor(app->frameColor, kDarkenFactor));
  colorInactive = rgbOf(app->frameColor);
  const QColor frameColour = colorInactive;
  const bool manual = app->aspect == FrameGeometry::kAspectManual;

  const double L = drawable(app->cropLeft), R = drawable(app->cropRight);
  const double T = drawable(app->cropTop), B = drawable(app->cropBottom);
  const double X = L - 1, Y = T - 1, W = R - L + 2, H = B - T + 2;

  const QVector<Screens::Screen>& screens = ScreenWatch::List();
  const QSize screenSize = app->outputScreen >= 0 && app->outputScreen < screens.size()
                               ? screens[app->outputScreen].full.size()
                               : overlayContent.size();
  const bool sizesDiffer = app->screenWidth != screenSize.width() || app->screenHeight != screenSize.height();

  const Handle handles[] = {
      {1, false, {X - 20, Y - 20}, {X - 14, Y - 14, 18, 18}, {X - 21, Y - 21}},
      {2, true, {X + W / 2 - 12, Y - 20}, {X + W / 2 - 12, Y - 14, 24, 14}, {X + W / 2 - 13, Y - 21}},
      {3, false, {X + W - 4, Y - 20}, {X + W - 4, Y - 14, 18, 18}, {X + W - 5, Y - 21}},
      {4, true, {X - 20, Y + H / 2 - 12}, {X - 14, Y + H / 2 - 12, 14, 24}, {X - 21, Y + H / 2 - 13}},
      {5, true, {X + W - 4, Y + H / 2 - 12}, {X + W, Y + H / 2 - 12, 14, 24}, {X + W - 5, Y + H / 2 - 13}},
      {6, false, {X - 20, Y + H - 4}, {X - 14, Y + H - 4, 18, 18}, {X - 21, Y + H - 5}},
      {7, true, {X + W / 2 - 12, Y + H - 4}, {X + W / 2 - 12, Y + H, 24, 14}, {X + W / 2 - 13, Y + H - 5}},
      {8, false, {X + W - 4, Y + H - 4}, {X + W - 4, Y + H - 4, 18, 18}, {X + W - 5, Y + H - 5}},
  };
  const auto shown = [manual](const Handle& h) { return manual || !h.manualOnly; };

  QString warning;
  double tw = 0, th = 0;
  QFont font;
  font.setBold(true);
  font.setPixelSize(kWarningFontPixels);
  if (sizesDiffer) {
    warning = QStringLiteral("Warning: This display is ") + QString::number(screenSize.width()) + QStringLiteral("x") +
              QString::number(screenSize.height()) + QStringLiteral(". Tavi is receiving ") +
              QString::number(app->screenWidth) + QStringLiteral("x") + QString::number(app->screenHeight) +
              QStringLiteral(".");
    const QFontMetrics metrics(font);
    tw = metrics.horizontalAdvance(warning);
    th = metrics.boundingRect(QRect(0, 0, kWarningWrapWidth, 1 << 16), Qt::TextWordWrap, warning).height();
  }

  {
    overlayContent.fill(kWhite);
    QPainter p(&overlayContent);
    fill(p, X - kBand, Y - kBand, W + 2 * kBand, H + 2 * kBand, frameColour);
    for (const Handle& h : handles) {
      if (!shown(h)) continue;
      const QColor& colour = activeHandle == h.code ? colorActive : colorInactive;
      if (h.code == FrameGeometry::kBottom) {
        fill(p, h.rect.x(), h.rect.y(), h.rect.width(), h.rect.height(), colour);
        oval(p, h.oval.x(), h.oval.y(), kOval, colour);
      } else {
        oval(p, h.oval.x(), h.oval.y(), kOval, colour);
        fill(p, h.rect.x(), h.rect.y(), h.rect.width(), h.rect.height(), colour);
      }
    }
    if (sizesDiffer) {
      fill(p, X + 9, Y - th - 9, tw + 12, th + 4, kWarningBox);
      p.setFont(font);
      p.setPen(kWhite);
      p.drawText(QPointF(X + 15, Y - 11), warning);
    }
    fill(p, X - 1, Y - 1, W + 2, H + 2, kWhite);
  }

  {
    overlayMask.fill(kWhite);
    QPainter p(&overlayMask);
    outline(p, X - 15, Y - 15, W + 30, H + 30, kMaskHalf);
    // The mask takes the side handles right before left.
    for (const qint64 code : {1, 2, 3, 5, 4, 6, 7, 8}) {
      const Handle& h = handles[code - 1];
      if (!shown(h)) continue;
      oval(p, h.maskRim.x(), h.maskRim.y(), kMaskOval, kMaskHalf);
      oval(p, h.oval.x(), h.oval.y(), kOval, kBlack);
    }
    fill(p, X - kBand, Y - kBand, W + 2 * kBand, H + 2 * kBand, kBlack);
    // Slightly see-through stripes across the band near the corners.
    hline(p, X - 14, X + W + 13, Y + H - 5, kMaskStripe);
    hline(p, X - 14, X + W + 13, Y + 4, kMaskStripe);
    vline(p, X + 4, Y - 14, Y + H + 13, kMaskStripe);
    vline(p, X + W - 5, Y - 14, Y + H + 13, kMaskStripe);
    if (manual) {
      hline(p, X - 14, X + W + 13, Y + H / 2 - 13, kMaskStripe);
      hline(p, X - 14, X + W + 13, Y + H / 2 + 12, kMaskStripe);
      vline(p, X + W / 2 - 13, Y - 14, Y + H + 13, kMaskStripe);
      vline(p, X + W / 2 + 12, Y - 14, Y + H + 13, kMaskStripe);
    }
    outline(p, X - 1, Y - 1, W + 2, H + 2, kMaskHalf);
    if (sizesDiffer) fill(p, X + 9, Y - th - 9, tw + 12, th + 4, kBlack);
    // Last, so that nothing drawn above shows inside the crop window.
    fill(p, X, Y, W, H, kWhite);
  }
}
