/*
 * Settles the slider's orientation once and leaves wheel turns to its parent.
 */
#include "kvSlider.h"

#include <QWheelEvent>

kvSlider::kvSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void kvSlider::SetMinMax(int minimum, int maximum) {
  // A minimum above the old maximum lifts that maximum until the next line.
  setMinimum(minimum);
  setMaximum(maximum);
}

void kvSlider::Event_Open() {
  if (opened) return;
  opened = true;
  if (width() < height()) setOrientation(Qt::Vertical);
}

void kvSlider::showEvent(QShowEvent* event) {
  Event_Open();
  QSlider::showEvent(event);
}

void kvSlider::wheelEvent(QWheelEvent* event) { event->ignore(); }
