/*
 * Starts a platform timer on construction, setting its callback first so no tick lacks it.
 */
#include "KVCUSBCommTimer.h"

#include "platform/MsTimer.h"

KVCUSBCommTimer::KVCUSBCommTimer(std::function<void()> action, int period)
    : timer(MsTimer::create()), periodMs(period) {
  timer->setCallback(std::move(action));
  timer->start(periodMs, true);
}

KVCUSBCommTimer::~KVCUSBCommTimer() = default;
