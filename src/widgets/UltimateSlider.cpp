/*
 * Groups slider movements into entries, each with a source, a starting value and an end that is
 * reported once the user has finished. Mouse, wheel and arrow-key handlers set the source, let the
 * value change pass through BaseValueChanged, and arm one shared timer whose tick reaches
 * FinalAction. For the mouse that timer polls until the button is up; for wheel and keys it is a
 * timeout restarted by each step. Set and SetByUser bypass the timer and use the updating flag to
 * keep BaseValueChanged silent.
 */
#include "UltimateSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "DelegatedTimer.h"
#include "KeyText.h"
#include "platform/Dialogs.h"
#include "platform/InputState.h"

namespace {
// One wheel notch in Qt's eighths of a degree.
constexpr int kWheelNotch = 120;
}  // namespace

UltimateSlider::UltimateSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  connect(this, &QAbstractSlider::valueChanged, this, [this] { BaseValueChanged(); });
}

// The timer's action captures this, so the timer must be shut down before the slider goes.
UltimateSlider::~UltimateSlider() { DropEntryTimer(); }

void UltimateSlider::Event_Open() {
  if (Open) Open();
  // Read after Open, so a value set by that handler counts as the starting point.
  ValueInitial = value();
  RaiseUpdateDisplayedValue();
}

// ---- Raising events ------------------------------------------------------

double UltimateSlider::Transform(int raw, int direction) {
  // Direction 1 turns a slider value into the displayed number; SetByUser passes 0 for the way
  // back. Without a transform the two are equal.
  double d = raw;
  if (UserValueTransform) UserValueTransform(d, direction);
  return d;
}

double UltimateSlider::DisplayValue() { return Transform(value(), 1); }
double UltimateSlider::DisplayValueInitial() { return Transform(ValueInitial, 1); }

void UltimateSlider::RaiseUpdateDisplayedValue() {
  if (UpdateDisplayedValue) UpdateDisplayedValue(DisplayValue());
}

void UltimateSlider::RaiseValueChanged(int initialValue, int changeSource) {
  if (ValueChanged) ValueChanged(initialValue, changeSource);
}

void UltimateSlider::RaiseChangeFinished(bool changed, int initialValue, bool outside,
                                         int changeSource) {
  if (ChangeFinished) ChangeFinished(changed, initialValue, outside, changeSource);
}

void UltimateSlider::AssignQuietly(int newValue) {
  updating = true;
  setValue(newValue);
  // BaseValueChanged clears the flag when the value moves, but setValue emits nothing for an equal
  // value. Without this line the flag would then swallow the next real change.
  updating = false;
}

// ---- The entry timer -----------------------------------------------------

void UltimateSlider::ArmEntryTimer(int mode, int periodMs, int tag) {
  TimerActionDelegate action = [this](DelegatedTimer* timer) { FinalAction(timer); };
  // One timer serves all sources, so at most one entry is pending; the tag tells FinalAction which
  // source it belongs to.
  if (!entryTimer)
    entryTimer = new DelegatedTimer(std::move(action), mode, periodMs, tag);
  else
    entryTimer->Constructor(std::move(action), mode, periodMs, tag);
}

void UltimateSlider::DropEntryTimer() {
  if (!entryTimer) return;
  entryTimer->Shutdown();
  // The timer may be the very one whose tick is running: let it finish first.
  entryTimer->deleteLater();
  // Cleared at once, so an entry started before the deferred deletion gets a new timer.
  entryTimer = nullptr;
}

bool UltimateSlider::MouseStillDown() const {
  // Both must hold: the flag limits this to presses the slider took itself, and the polled state
  // ends the press even if its release event never arrives.
  return pressHeld && InputState::mouseButtonDown();
}

// ---- Notifications of the base slider ------------------------------------

void UltimateSlider::BaseValueChanged() {
  // A quiet assignment: the flag is used up here and no event is raised.
  if (updating) {
    Changed = false;
    updating = false;
    return;
  }
  // Without LiveScroll a drag stays silent here; FinalAction raises the display update and
  // ValueChanged when it ends.
  if (!LiveScroll && source == kSourceMouse) return;
  Changed = value() != ValueInitial;
  RaiseUpdateDisplayedValue();
  if (Changed) RaiseValueChanged(ValueInitial, source);
}

void UltimateSlider::mousePressEvent(QMouseEvent* event) {
  lastMouseGlobal = event->globalPosition().toPoint();
  haveMouseGlobal = true;
  Changed = false;
  // Recorded before the base class sees the press, which may already move the slider.
  ValueInitial = value();
  const QPoint at = event->position().toPoint();
  // A press claimed by the owner starts no entry and never reaches the base slider.
  if (MouseDown && MouseDown(at.x(), at.y())) {
    event->accept();
    return;
  }
  // Set before the base handler runs, because a change it makes calls BaseValueChanged at once,
  // which reads source.
  source = kSourceMouse;
  pressHeld = true;
  // A pending wheel or key entry is taken over by the mouse entry.
  ArmEntryTimer(DelegatedTimer::kModeMultiple, kMousePollMs, kSourceMouse);
  QSlider::mousePressEvent(event);
}

void UltimateSlider::mouseMoveEvent(QMouseEvent* event) {
  lastMouseGlobal = event->globalPosition().toPoint();
  haveMouseGlobal = true;
  QSlider::mouseMoveEvent(event);
}

void UltimateSlider::mouseReleaseEvent(QMouseEvent* event) {
  lastMouseGlobal = event->globalPosition().toPoint();
  haveMouseGlobal = true;
  // The entry does not end here: the next timer tick sees the flag cleared and FinalAction does
  // the rest, using the position saved above.
  pressHeld = false;
  QSlider::mouseReleaseEvent(event);
}

void UltimateSlider::keyPressEvent(QKeyEvent* event) {
  const QString key = KeyText::Of(event);
  // The owner sees each key first, as it sees presses and wheel steps.
  if (KeyDown && KeyDown(key)) {
    event->accept();
    return;
  }
  if (EntryTimeOut <= 0 || MouseStillDown()) {
    QSlider::keyPressEvent(event);
    return;
  }
  const bool arrow = KeyText::IsArrow(key);
  // A further arrow press continues a pending key entry. Any other pending entry, or a key that is
  // no arrow, finishes it first, including a released drag whose last poll has not run yet.
  if (entryTimer && entryTimer->Mode() != DelegatedTimer::kModeOff) {
    entryTimer->SetMode(DelegatedTimer::kModeOff);
    if (entryTimer->Tag.toInt() != kSourceKeys || !arrow) FinalAction(entryTimer);
  }
  if (!arrow) {
    // Page and Home/End keys would move the slider as a program change that
    // is never sent; the arrows are this slider's only keys.
    switch (event->key()) {
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
      case Qt::Key_Home:
      case Qt::Key_End:
        event->accept();
        return;
      default:
        QSlider::keyPressEvent(event);
        return;
    }
  }
  // Taken before the move, so BaseValueChanged compares with the value this key press starts from.
  ValueInitial = value();
  const int step = InputState::shiftDown() ? pageStep() : singleStep();
  source = kSourceKeys;
  const char16_t code = key[0].unicode();
  const bool up = code == KeyText::kRight || code == KeyText::kUp;
  // Computed in 64 bits so a step near the int limits cannot overflow, then clamped: 98 plus a
  // step of 5 with a maximum of 100 gives 100.
  const qint64 wanted = qint64(value()) + (up ? step : -step);
  setValue(int(std::clamp<qint64>(wanted, minimum(), maximum())));
  ArmEntryTimer(DelegatedTimer::kModeSingle, EntryTimeOut, kSourceKeys);
  event->accept();
}

void UltimateSlider::wheelEvent(QWheelEvent* event) {
  // Qt counts eighths of a degree, up and left positive; a notch is one step,
  // and scrolling up or right raises the value.
  wheelRemainderY += event->angleDelta().y();
  // Subtracted because Qt counts left as positive, while right must raise the value here.
  wheelRemainderX -= event->angleDelta().x();
  // Fine-grained wheels send parts of a notch, and the remainder carries over: three deltas of 50
  // give 0, 0 and then 1 notch with 30 left. Division truncates toward zero, so negative deltas
  // work alike.
  const int deltaY = wheelRemainderY / kWheelNotch;
  const int deltaX = wheelRemainderX / kWheelNotch;
  wheelRemainderY -= deltaY * kWheelNotch;
  wheelRemainderX -= deltaX * kWheelNotch;
  const QPoint at = event->position().toPoint();
  event->accept();
  if (MouseWheel && MouseWheel(at.x(), at.y(), deltaX, deltaY)) return;
  if (EntryTimeOut <= 0 || MouseStillDown()) return;
  if (entryTimer && entryTimer->Mode() != DelegatedTimer::kModeOff) {
    entryTimer->SetMode(DelegatedTimer::kModeOff);
    // A pending wheel entry is not finished but extended, and ValueInitial is left alone: notches
    // taking the slider from 10 to 13 in one entry report 10 as the initial value.
    if (entryTimer->Tag.toInt() != kSourceWheel) FinalAction(entryTimer);
  }
  source = kSourceWheel;
  const int step = InputState::shiftDown() ? pageStep() : singleStep();
  // The axis with more notches wins, and a tie goes to the vertical one.
  const int delta = std::abs(deltaX) > std::abs(deltaY) ? deltaX : deltaY;
  qint64 wanted = qint64(value()) + qint64(delta) * step;
  if (wanted > maximum())
    wanted = maximum();
  else if (wanted < minimum())
    wanted = minimum();
  source = kSourceWheel;
  if (wanted != value()) setValue(int(wanted));
  // Armed even if the value did not move, for example at a limit; ChangeFinished then reports no
  // change.
  ArmEntryTimer(DelegatedTimer::kModeSingle, EntryTimeOut, kSourceWheel);
}

// ---- End of an entry -----------------------------------------------------

void UltimateSlider::FinalAction(DelegatedTimer* timer) {
  if (!timer) {
    RaiseChangeFinished(Changed, ValueInitial, false, source);
  } else {
    source = timer->Tag.toInt();
    if (source == kSourceMouse) {
      // The repeating timer keeps polling while the button is held.
      if (MouseStillDown()) return;
      pressHeld = false;
      // Dropped before any event is raised, so a handler that calls SetByUser finds no pending
      // entry to finish again.
      DropEntryTimer();
      // Worked out afresh, since BaseValueChanged leaves Changed alone during a drag without
      // LiveScroll.
      Changed = value() != ValueInitial;
      const bool outside = OutofDragArea();
      // An aborted drag puts the old value back and raises no ChangeFinished. With LiveScroll the
      // owner has already been told of values on the way, so it gets one more ValueChanged for the
      // restored one.
      if (AllowAbort && outside) {
        AssignQuietly(ValueInitial);
        RaiseUpdateDisplayedValue();
        if (LiveScroll) RaiseValueChanged(ValueInitial, kSourceMouse);
        Changed = false;
        source = kSourceProgram;
        return;
      }
      if (!LiveScroll) {
        RaiseUpdateDisplayedValue();
        RaiseValueChanged(ValueInitial, kSourceMouse);
      }
      RaiseChangeFinished(Changed, ValueInitial, outside, kSourceMouse);
    } else {
      // ValueChanged was already raised step by step for wheel and keys, so only the end is
      // reported.
      DropEntryTimer();
      Changed = value() != ValueInitial;
      RaiseChangeFinished(Changed, ValueInitial, false, source);
    }
  }
  Changed = false;
  ValueInitial = value();
  source = kSourceProgram;
}

bool UltimateSlider::OutofDragArea() const {
  // With no mouse position seen yet, nothing counts as outside.
  if (!haveMouseGlobal) return false;
  const QPoint rel = mapFromGlobal(lastMouseGlobal);
  return rel.y() < -kDragAreaMarginY || rel.y() >= height() + kDragAreaMarginY ||
         rel.x() < -kDragAreaMarginX || rel.x() >= width() + kDragAreaMarginX;
}

// ---- Program and typed values --------------------------------------------

void UltimateSlider::Set(int newValue) {
  source = kSourceProgram;
  if (newValue == value()) return;
  updating = true;
  setValue(newValue);
  // The base keeps the value inside its range; at rest the initial value is
  // the value the slider holds.
  ValueInitial = value();
  RaiseUpdateDisplayedValue();
  // Still set if the range limit left the value where it was: at 100 with a maximum of 100,
  // Set(150) emits no signal, and a flag left on would silence the next user change.
  updating = false;
}

void UltimateSlider::SetByUser(double typed) {
  // A pending wheel or key entry is finished first, so its end is reported before the typed value
  // starts its own change.
  if (entryTimer && entryTimer->Mode() != DelegatedTimer::kModeOff) {
    entryTimer->SetMode(DelegatedTimer::kModeOff);
    FinalAction(entryTimer);
  }
  if (UserValueTransform) UserValueTransform(typed, 0);
  // Fractions are cut toward zero (7.9 gives 7, -7.9 gives -7) and NaN counts as 0. The 1e15
  // bounds keep the conversion to an integer defined even for infinity.
  qint64 v = std::isnan(typed) ? 0 : qint64(std::clamp(std::trunc(typed), -1e15, 1e15));
  if (v < minimum()) {
    Dialogs::instance().beep();
    v = minimum();
  } else if (v > maximum()) {
    Dialogs::instance().beep();
    v = maximum();
  }
  if (v == value()) return;
  source = kSourceTyped;
  ValueInitial = value();
  AssignQuietly(int(v));
  RaiseUpdateDisplayedValue();
  RaiseValueChanged(ValueInitial, kSourceTyped);
  // Passes true outright, because the quiet assignment has just cleared Changed.
  RaiseChangeFinished(true, ValueInitial, false, kSourceTyped);
  Changed = false;
  ValueInitial = value();
  source = kSourceProgram;
}
