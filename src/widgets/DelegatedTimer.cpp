#include "DelegatedTimer.h"

DelegatedTimer::DelegatedTimer(TimerActionDelegate action, int mode, int periodMs, QVariant tag)
    : timer(MsTimer::create()) {
  timer->setCallback([this] { Tick(); });
  Constructor(std::move(action), mode, periodMs, std::move(tag));
}

DelegatedTimer::~DelegatedTimer() { timer->stop(); }

void DelegatedTimer::Constructor(TimerActionDelegate action, int newMode, int newPeriodMs,
                                 QVariant tag) {
  TimerAction = std::move(action);
  SetMode(newMode);
  SetPeriod(newPeriodMs);
  Tag = std::move(tag);
}

void DelegatedTimer::Shutdown() {
  SetMode(kModeOff);
  TimerAction = nullptr;
}

int DelegatedTimer::Mode() const {
  // A single-shot timer that has fired is off.
  return timer->isActive() ? mode : kModeOff;
}

void DelegatedTimer::SetMode(int newMode) {
  mode = (newMode == kModeSingle || newMode == kModeMultiple) ? newMode : kModeOff;
  Restart();
}

void DelegatedTimer::SetPeriod(int newPeriodMs) {
  periodMs = newPeriodMs;
  if (timer->isActive()) Restart();
}

void DelegatedTimer::Restart() {
  if (mode == kModeOff)
    timer->stop();
  else
    timer->start(std::max(periodMs, 1), mode == kModeMultiple);
}

void DelegatedTimer::Tick() {
  if (mode == kModeSingle) mode = kModeOff;
  if (TimerAction) {
    // The action may shut this timer down or re-arm it; keep a copy so the
    // callable lives through its own call.
    TimerActionDelegate action = TimerAction;
    action(this);
  } else {
    emit Action();
  }
}
