#include "ControlScreenSelectionInd.h"

ControlScreenSelectionInd::ControlScreenSelectionInd(QWidget* parent) : KVControlContainer(parent) {}

void ControlScreenSelectionInd::SpecialUpdateDisplay() { update(); }
