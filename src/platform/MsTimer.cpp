#include "MsTimer.h"

#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {
FakeClock* g_clock = nullptr;

class PreciseTimer : public MsTimer {
 public:
  PreciseTimer() {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] { fire(); });
  }
  void start(int periodMs, bool repeating) override {
    timer.setSingleShot(!repeating);
    timer.start(periodMs);
  }
  void stop() override { timer.stop(); }
  bool isActive() const override { return timer.isActive(); }

 private:
  QTimer timer;
};
}  // namespace

class FakeTimer : public MsTimer {
 public:
  explicit FakeTimer(FakeClock* clock) : clock(clock) { clock->timers.push_back(this); }
  ~FakeTimer() override {
    if (g_clock == clock) std::erase(clock->timers, this);
  }
  void start(int ms, bool repeat) override {
    periodMs = std::max(ms, 0);
    repeating = repeat;
    dueMs = clock->nowMs + periodMs;
    active = true;
  }
  void stop() override { active = false; }
  bool isActive() const override { return active; }

  FakeClock* clock;
  int64_t periodMs = 0;
  int64_t dueMs = 0;
  bool repeating = false;
  bool active = false;

  void fireDue() {
    if (repeating)
      dueMs += std::max<int64_t>(periodMs, 1);
    else
      active = false;
    fire();
  }
};

int64_t SystemTicks() {
  using namespace std::chrono;
  const int64_t ms = g_clock ? g_clock->now()
                             : duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return ms * kSystemTicksPerSecond / 1000;
}

std::unique_ptr<MsTimer> MsTimer::create() {
  if (g_clock) return std::make_unique<FakeTimer>(g_clock);
  return std::make_unique<PreciseTimer>();
}

FakeClock::FakeClock() { g_clock = this; }
FakeClock::~FakeClock() {
  if (g_clock == this) g_clock = nullptr;
}

FakeClock* FakeClock::current() { return g_clock; }

int FakeClock::activeTimers() const {
  return int(std::count_if(timers.begin(), timers.end(), [](FakeTimer* t) { return t->active; }));
}

void FakeClock::advance(int64_t ms) {
  const int64_t target = nowMs + ms;
  for (;;) {
    // A callback may start, stop or destroy timers, so pick the next due one afresh each time.
    FakeTimer* next = nullptr;
    for (FakeTimer* t : timers)
      if (t->active && t->dueMs <= target && (!next || t->dueMs < next->dueMs)) next = t;
    if (!next) break;
    nowMs = std::max(nowMs, next->dueMs);
    next->fireDue();
  }
  nowMs = target;
}
