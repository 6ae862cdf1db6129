#include "PressRepeat.h"

#include <algorithm>

#include "PictureButton.h"
#include "platform/InputState.h"

PressRepeat::PressRepeat() : timer(MsTimer::create()) {
  timer->setCallback([this] { OnTimer(); });
}

PressRepeat::~PressRepeat() { timer->stop(); }

void PressRepeat::Start(PictureButton* button, int period) {
  held = button;
  periodMs = period;
  timer->start(std::max(periodMs, 1), true);
}

void PressRepeat::Stop() {
  timer->stop();
  held = nullptr;
}

bool PressRepeat::IsActive() const { return timer->isActive(); }

void PressRepeat::SetPeriod(int period) {
  periodMs = period;
  if (timer->isActive()) timer->start(std::max(periodMs, 1), true);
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
