#pragma once
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/MsTimer.h"

class PictureButton;

// The auto-repeat of a held picture button: a repeating timer whose ticks the
// owner turns into steps. A tick that finds the press over (the button let
// go, gone, or the mouse button up though no release arrived) does no step:
// it ends the press through the button, so the owner's release handling runs
// exactly as for a real release and the repeat stops there.
class PressRepeat {
 public:
  PressRepeat();
  ~PressRepeat();
  PressRepeat(const PressRepeat&) = delete;
  PressRepeat& operator=(const PressRepeat&) = delete;

  // One repeat step; the owner may change the period inside it.
  std::function<void()> Tick;

  // Starts repeating for a press of `held`, the first tick periodMs from now.
  void Start(PictureButton* held, int periodMs);
  void Stop();
  bool IsActive() const;
  int Period() const { return periodMs; }
  // A new period times the next tick from now.
  void SetPeriod(int periodMs);

 private:
  MsTimer& Timer();
  void OnTimer();

  std::unique_ptr<MsTimer> timer;
  QPointer<PictureButton> held;
  int periodMs = 0;
};
