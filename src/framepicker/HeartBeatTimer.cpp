#include "HeartBeatTimer.h"

#include "App.h"
#include "Framepicker.h"
#include "platform/MsTimer.h"

HeartBeatTimer::HeartBeatTimer() : timer(MsTimer::create()) {
  timer->setCallback([this] { Action(); });
}

HeartBeatTimer::~HeartBeatTimer() = default;

void HeartBeatTimer::Start(int periodMs) { timer->start(periodMs, true); }

bool HeartBeatTimer::isActive() const { return timer->isActive(); }

void HeartBeatTimer::Action() {
  // Ticks before Korvel Control's first message find no overlay and do nothing.
  Framepicker* overlay = theApp()->myFramepicker;
  if (!overlay) return;
  // Through the base, as the overlay's form may vary.
  static_cast<MyOverlay*>(overlay)->Refresh();
}
