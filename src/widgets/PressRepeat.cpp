#include "PressRepeat.h"

#include <algorithm>

#include "PictureButton.h"
#include "platform/InputState.h"

PressRepeat::PressRepeat() = default;

PressRepeat::~PressRepeat() {
  if (timer) timer->stop();
}

// Made at the first press: a panel holds many arrows that are never held, and
// each timer is an object with its connection.
MsTimer& PressRepeat::Timer() {
  if (!timer) {
    timer = MsTimer::create();
    timer->setCallback([this] { OnTimer(); });
  }
  return *timer;
}

void PressRepeat::Start(PictureButton* button, int period) {
  held = button;
  periodMs = period;
  Timer().start(std::max(periodMs, 1), true);
}

void PressRepeat::Stop() {
  if (timer) timer->stop();
  held = nullptr;
}

bool PressRepeat::IsActive() const { return timer && timer->isActive(); }

void PressRepeat::SetPeriod(int period) {
  periodMs = period;
  if (IsActive()) timer->start(std::max(periodMs, 1), true);
}

void PressRepeat::OnTimer() {
  if (!held || !held->PressClaimed()) {
    Stop();
    return;
  }
  if (!InputState::mouseButtonDown()) {
    // The release went astray (a grab taken by another window, a modal box):
    // end the press now, which runs the owner's release and stops us.
    QPointer<PictureButton> button = held;
    Stop();
    button->EndPress();
    return;
  }
  if (Tick) Tick();
}
