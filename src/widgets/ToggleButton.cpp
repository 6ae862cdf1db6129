/*
 * Holds an on/off state that a left press and its release flip, and paints itself from that state.
 * The press only arms the button; the release changes the value, raises Action and asks for a
 * repaint. Painting picks the colour pair by state, then fades it if the window is not in front.
 */
#include "ToggleButton.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include "core/HalvCoreGUI.h"

namespace {
QColor Paler(const QColor& colour) {
  float h = 0, s = 0, v = 0, a = 1;
  // Only saturation shrinks: pure red keeps its hue and value and becomes (255, 153, 153). Black,
  // white and greys have no saturation and stay as they are.
  colour.getHsvF(&h, &s, &v, &a);
  return QColor::fromHsvF(h, s * float(ToggleButton::kInactiveSaturation), v, a);
}
}  // namespace

ToggleButton::ToggleButton(QWidget* parent) : QWidget(parent) {
  // Promises Qt that each paint covers the whole widget, which the fillRect in paintEvent keeps.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ToggleButton::SetValue(bool value) {
  mvalue = value;
  update();
}

bool ToggleButton::WindowIsActive() const {
  return window()->isActiveWindow() && HalvCoreGUI::FrontmostZTR(QCoreApplication::instance());
}

void ToggleButton::mousePressEvent(QMouseEvent* event) {
  // Taking the press makes the release come here wherever it happens.
  pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void ToggleButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!pressed || event->button() != Qt::LeftButton) return;
  pressed = false;
  // Flipped before Action, so a handler reading Value() gets the new state.
  mvalue = !mvalue;
  emit Action();
  update();
}

void ToggleButton::paintEvent(QPaintEvent*) {
  QColor fill = mvalue ? ActiveColor : InactiveColor;
  QColor caption = mvalue ? ActiveTextColor : InactiveTextColor;
  if (!WindowIsActive()) {
    fill = Paler(fill);
    caption = Paler(caption);
  }
  const int w = width();
  const int h = height();
  QPainter p(this);
  p.fillRect(0, 0, w, h, fill);

  if (!Text.isEmpty()) {
    QFont font = p.font();
    if (TextSize > 0) font.setPointSizeF(TextSize);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    // The height the caption would take when wrapped to the button's width serves only to place
    // the baseline; the text itself is drawn as one line.
    const double wrappedHeight =
        metrics.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, Text).height();
    // Centres the caption: width 100 and a text 40 wide give x = 50 - 20 = 30 before the offset.
    const int x = int(double(w) / 2 - metrics.horizontalAdvance(Text) / 2 + CaptionDeltaX);
    const int y = int(wrappedHeight + CaptionDeltaY);
    p.setPen(caption);
    p.drawText(QPoint(x, y), Text);
  }

  // The top and left lines come last so they own three of the corners.
  p.setPen(QPen(BottomRightColor, 1));
  p.drawLine(0, h - 1, w - 1, h - 1);
  p.drawLine(w - 1, 0, w - 1, h - 1);
  p.setPen(QPen(TopLeftColor, 1));
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(0, 0, 0, h - 1);
}
