#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A millisecond timer. The real form is a precise QTimer; under a FakeClock
// every timer made is a manual one that fires only when the test advances
// the clock, so no test waits on the wall clock.
class MsTimer {
 public:
  using Callback = std::function<void()>;

  virtual ~MsTimer() = default;
  virtual void start(int periodMs, bool repeating) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;

  void setCallback(Callback cb) { callback = std::move(cb); }

  static std::unique_ptr<MsTimer> create();

 protected:
  void fire() {
    if (callback) callback();
  }
  Callback callback;
};

// The system tick count, 60 ticks a second, for waits measured in time
// rather than in link steps; while a FakeClock is installed it counts that
// clock's milliseconds, so a test steps such a wait too.
int64_t SystemTicks();
inline constexpr int64_t kSystemTicksPerSecond = 60;

// Installed by a test for its duration; timers made while it lives are fake.
class FakeClock {
 public:
  FakeClock();
  ~FakeClock();
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // Moves time forward, firing every due timer in time order.
  void advance(int64_t ms);
  int64_t now() const { return nowMs; }
  int activeTimers() const;

  static FakeClock* current();

 private:
  friend class FakeTimer;
  int64_t nowMs = 0;
  std::vector<class FakeTimer*> timers;
};
