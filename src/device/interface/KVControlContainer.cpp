#include "KVControlContainer.h"

#include "device/model/KVControl.h"
#include "platform/Screens.h"

KVControlContainer::KVControlContainer(QWidget* parent) : QWidget(parent) {
  userInput = false;
  Screens::settleUnparented(this);
}

KVControlContainer::~KVControlContainer() = default;

void KVControlContainer::UpdateDisplay() {}

void KVControlContainer::Open() { UpdateDisplay(); }

void KVControlContainer::EmbedWithin(QWidget* page, int left, int top, int width, int height) {
  setParent(page);
  setGeometry(left, top, width, height);
  // On a page that is not on screen the control is already shown with the
  // page, and is polished when the page first appears; show() would polish
  // every control of every hidden page now.
  if (isHidden()) show();
  Open();
}
