#include "OutputControlWindowMac.h"

OutputControlWindowMac::OutputControlWindowMac(QWidget* parent) : OutputControlWindow(parent) {
  setWindowTitle(QStringLiteral("Framepicker"));
}
