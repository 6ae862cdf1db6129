#pragma once
#include <optional>

// Keyboard and mouse state asked outside an event, and whether this program is
// the front-most one. Option is Alt here, Command is Ctrl.
namespace InputState {
bool altDown();
bool ctrlDown();
bool shiftDown();
// Shift as the latest input event found it (shiftDown() asks the keyboard now).
bool shiftDownAtLastEvent();
bool mouseButtonDown();
bool applicationIsFrontmost();

struct Fake {
  std::optional<bool> alt, ctrl, shift, mouseDown, frontmost;
};
// Fields left empty keep asking the real state.
void setFake(const Fake& fake);
void clearFake();
}  // namespace InputState
