#pragma once
#include <memory>

class MsTimer;

// Framepicker's repeating timer: each firing is one step of the overlay's
// poll, nothing while there is no overlay. It runs from start-up to the end.
class HeartBeatTimer {
 public:
  HeartBeatTimer();
  ~HeartBeatTimer();
  // Repeating, every periodMs.
  void Start(int periodMs);
  void Action();
  bool isActive() const;

 private:
  std::unique_ptr<MsTimer> timer;
};
