#include "InfoWindow.h"

InfoWindow::InfoWindow(const std::shared_ptr<Korvel>& device, QWidget* parent) : QWidget(parent), owner(device) {}
