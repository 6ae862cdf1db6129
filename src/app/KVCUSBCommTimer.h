#pragma once
#include <functional>
#include <memory>

class MsTimer;

// The 2 ms repeating timer that drives every device link; it runs from its
// construction to the end of the program.
class KVCUSBCommTimer {
 public:
  static constexpr int kCommTimerPeriodMs = 2;

  explicit KVCUSBCommTimer(std::function<void()> action, int periodMs = kCommTimerPeriodMs);
  ~KVCUSBCommTimer();
  int period() const { return periodMs; }

 private:
  std::unique_ptr<MsTimer> timer;
  int periodMs;
};
