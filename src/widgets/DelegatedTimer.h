#pragma once
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/MsTimer.h"

class DelegatedTimer;
using TimerActionDelegate = std::function<void(DelegatedTimer*)>;

// A timer that calls a stored action with itself on each tick, or raises
// Action when it has none, and carries a tag of its owner's choice.
class DelegatedTimer : public QObject {
  Q_OBJECT
 public:
  enum Mode { kModeOff = 0, kModeSingle = 1, kModeMultiple = 2 };

  DelegatedTimer(TimerActionDelegate action, int mode, int periodMs, QVariant tag);
  ~DelegatedTimer() override;

  // Stores the action, then sets the mode, the period and the tag, in that
  // order; also re-arms an existing timer with new values.
  void Constructor(TimerActionDelegate action, int mode, int periodMs, QVariant tag);
  // Switches the timer off and drops the action; the tag stays.
  void Shutdown();

  int Mode() const;
  void SetMode(int mode);
  int Period() const { return periodMs; }
  // A new period restarts a running timer, so a change made inside a tick
  // times the next tick from that moment.
  void SetPeriod(int periodMs);

  QVariant Tag;
  TimerActionDelegate TimerAction;

 signals:
  void Action();

 private:
  void Tick();
  void Restart();

  std::unique_ptr<MsTimer> timer;
  int mode = kModeOff;
  int periodMs = 1000;
};
