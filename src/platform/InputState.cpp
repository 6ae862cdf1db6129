#include "InputState.h"

#include <QApplication>
#include <QGuiApplication>

namespace InputState {
namespace {
Fake& fake() {
  static Fake f;
  return f;
}
bool modifier(std::optional<bool> override, Qt::KeyboardModifier which) {
  if (override) return *override;
  return QGuiApplication::queryKeyboardModifiers().testFlag(which);
}
}  // namespace

bool altDown() { return modifier(fake().alt, Qt::AltModifier); }
bool ctrlDown() { return modifier(fake().ctrl, Qt::ControlModifier); }
bool shiftDown() { return modifier(fake().shift, Qt::ShiftModifier); }
bool shiftDownAtLastEvent() {
  if (fake().shift) return *fake().shift;
  return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool mouseButtonDown() {
  if (fake().mouseDown) return *fake().mouseDown;
  return QGuiApplication::mouseButtons() != Qt::NoButton;
}

bool applicationIsFrontmost() {
  if (fake().frontmost) return *fake().frontmost;
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void setFake(const Fake& f) { fake() = f; }
void clearFake() { fake() = Fake{}; }
}  // namespace InputState
