#include "KVControlContainer.h"

#include "device/model/KVControl.h"

KVControlContainer::KVControlContainer(QWidget* parent) : QWidget(parent) {}

KVControlContainer::~KVControlContainer() = default;

void KVControlContainer::UpdateDisplay() {}
