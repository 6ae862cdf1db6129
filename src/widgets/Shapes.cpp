/*
 * Paints an ellipse and a bevelled rectangle from stored colours. The setters only store a value
 * and schedule a repaint through update(), so several changes in a row can share one paint.
 */
#include "Shapes.h"

#include <QPainter>

namespace {
void makePassive(QWidget* shape) {
  shape->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Qt does not erase the background first, so what lies behind the oval shows outside its
  // outline.
  shape->setAttribute(Qt::WA_NoSystemBackground);
  shape->setFocusPolicy(Qt::NoFocus);
}
}  // namespace

OvalShape::OvalShape(QWidget* parent) : QWidget(parent) { makePassive(this); }

void OvalShape::setFillColor(const QColor& color) {
  fill = color;
  update();
}

void OvalShape::setBorderColor(const QColor& color) {
  border = color;
  update();
}

void OvalShape::setBorderWidth(int width) {
  borderWidth = width;
  update();
}

void OvalShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(fill);
  // Width 0 needs NoPen, since a QPen of width 0 still draws a one-pixel line.
  if (borderWidth > 0)
    painter.setPen(QPen(border, borderWidth));
  else
    painter.setPen(Qt::NoPen);
  // A pen is centred on its path, so half its width is taken off each side: a border of 3 insets
  // by 1.5 and stays inside the widget.
  const qreal inset = borderWidth / 2.0;
  painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

RectangleShape::RectangleShape(QWidget* parent) : QWidget(parent) { makePassive(this); }

void RectangleShape::setFillColor(const QColor& color) {
  fill = color;
  update();
}

void RectangleShape::setBorderColors(const QColor& topLeftColor, const QColor& bottomRightColor) {
  topLeft = topLeftColor;
  bottomRight = bottomRightColor;
  update();
}

void RectangleShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width(), h = height();
  painter.fillRect(rect(), fill);
  painter.setPen(bottomRight);
  painter.drawLine(0, h - 1, w - 1, h - 1);
  painter.drawLine(w - 1, 0, w - 1, h - 1);
  // Drawn second, so the shared top-right and bottom-left corner pixels take the top-left colour.
  painter.setPen(topLeft);
  painter.drawLine(0, 0, w - 1, 0);
  painter.drawLine(0, 0, 0, h - 1);
}
