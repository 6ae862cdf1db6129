#pragma once
#include <QPoint>
#include <QSlider>
#include <functional>

class DelegatedTimer;

// A horizontal slider that tags every change of its value with where it came
// from and tells its owner when a user's entry has ended: the mouse button is
// up again, or no arrow key or wheel step came for EntryTimeOut ms. A drag
// released far outside the slider can be reverted (AllowAbort).
class UltimateSlider : public QSlider {
  Q_OBJECT
 public:
  // Sources of a change.
  enum Source {
    kSourceProgram = 0,
    kSourceMouse = 1,
    kSourceTyped = 2,
    kSourceWheel = 3,
    kSourceKeys = 4,
  };
  // The mouse entry checks the button this often.
  static constexpr int kMousePollMs = 200;
  static constexpr int kDefaultEntryTimeOutMs = 600;
  // How far beyond the slider a drag may end and still count as inside.
  static constexpr int kDragAreaMarginY = 20;
  static constexpr int kDragAreaMarginX = 100;

  explicit UltimateSlider(QWidget* parent = nullptr);
  ~UltimateSlider() override;

  // Settings.
  bool AllowAbort = false;
  int EntryTimeOut = kDefaultEntryTimeOutMs;
  // Off: a mouse drag is reported once, when it has ended.
  bool LiveScroll = false;

  // The program's way to show a value; reports nothing.
  void Set(int value);
  // A typed displayed value taken as a whole user entry.
  void SetByUser(double value);

  double DisplayValue();
  double DisplayValueInitial();
  bool HasFocus() const { return hasFocus(); }
  int Value() const { return value(); }

  // The slider's own open: controls open before the container that holds
  // them, so the owner calls this first in its own open.
  void Event_Open();

  // Events raised to the owner; each may be left empty.
  std::function<void()> Open;
  std::function<bool(int x, int y)> MouseDown;
  std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;
  std::function<bool(const QString& key)> KeyDown;
  std::function<void(double value)> UpdateDisplayedValue;
  std::function<void(int initialValue, int source)> ValueChanged;
  std::function<void(bool changed, int initialValue, bool outside, int source)> ChangeFinished;
  std::function<void(double& value, int direction)> UserValueTransform;

  // Internal state, readable for the owner and tests.
  bool Changed = false;
  int ValueInitial = 0;
  int EntrySource() const { return source; }
  DelegatedTimer* EntryTimer() const { return entryTimer; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void BaseValueChanged();
  void FinalAction(DelegatedTimer* timer);
  bool OutofDragArea() const;
  void ArmEntryTimer(int mode, int periodMs, int tag);
  void DropEntryTimer();
  // True while a press of ours is held: our release has not come and the
  // mouse button is still down (a release lost to a grab still ends it).
  bool MouseStillDown() const;
  void RaiseUpdateDisplayedValue();
  void RaiseValueChanged(int initialValue, int changeSource);
  void RaiseChangeFinished(bool changed, int initialValue, bool outside, int changeSource);
  double Transform(int value, int direction);
  // Assigns the value as the program, swallowing its change notification.
  void AssignQuietly(int value);

  int source = kSourceProgram;
  bool updating = false;
  DelegatedTimer* entryTimer = nullptr;
  bool pressHeld = false;
  QPoint lastMouseGlobal;
  bool haveMouseGlobal = false;
  int wheelRemainderX = 0;
  int wheelRemainderY = 0;
};
