/*
 * Turns presses on two arrow buttons into ValueChange signals. A press records its direction and
 * starts the one RepeatTimer both arrows share; a tick emits the recorded direction, and the end
 * of the press stops the timer and emits that arrow's own direction.
 */
#include "MyUpDown.h"

#include <QFont>

#include "PictureButton.h"
#include "Pictures.h"

namespace {
// With the lower button at 14, two buttons of 15 fill the design height of 29.
constexpr int kButtonSize = 15;
// The two buttons overlap by one row.
constexpr int kDownTop = 14;

PictureButton* MakeArrow(QWidget* parent, const char* picture, int top, int iconDeltaY) {
  auto* button = new PictureButton(parent);
  button->setGeometry(0, top, kButtonSize, kButtonSize);
  button->Icon = Pictures::Named(QLatin1String(picture));
  button->IconDeltaY = iconDeltaY;
  button->Transparent = true;
  button->SetAcceptFocus(false);
  QFont font = button->font();
  font.setPointSize(9);
  button->setFont(font);
  return button;
}
}  // namespace

MyUpDown::MyUpDown(QWidget* parent) : QWidget(parent) {
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_TranslucentBackground);
  Up = MakeArrow(this, "MyUpDownArrow_Up", 0, 0);
  Down = MakeArrow(this, "MyUpDownArrow_Down", kDownTop, 1);
  Up->setObjectName(QStringLiteral("Up"));
  Down->setObjectName(QStringLiteral("Down"));
  Up->MouseDown = [this](int x, int y) { return Up_MouseDown(x, y); };
  Up->MouseUp = [this](int x, int y) { Up_MouseUp(x, y); };
  Down->MouseDown = [this](int x, int y) { return Down_MouseDown(x, y); };
  Down->MouseUp = [this](int x, int y) { Down_MouseUp(x, y); };
  RepeatTimer.Tick = [this] { RepeatTimer_Action(); };
  RepeatTimer.SetPeriod(kIdlePeriodMs);
}

void MyUpDown::StartRepeat(PictureButton* button, int direction) {
  update();
  // Set before the timer starts, because the tick takes its direction from here.
  activeDirection = direction;
  RepeatTimer.Start(button, kFirstRepeatMs);
}

bool MyUpDown::Up_MouseDown(int, int) {
  StartRepeat(Up, kUp);
  // Claims the press, without which PictureButton would not call MouseUp and the timer would not
  // be stopped there.
  return true;
}

bool MyUpDown::Down_MouseDown(int, int) {
  StartRepeat(Down, kDown);
  return true;
}

void MyUpDown::Up_MouseUp(int, int) {
  RepeatTimer.Stop();
  emit ValueChange(kUp);
}

void MyUpDown::Down_MouseUp(int, int) {
  RepeatTimer.Stop();
  emit ValueChange(kDown);
}

void MyUpDown::RepeatTimer_Action() {
  // With a repeatRate of 100, the first tick comes after 500 ms and cuts the period to 100; a rate
  // of 800 leaves it at 500.
  emit ValueChange(activeDirection);
  // The period only ever shrinks, so only the first tick of a press changes it.
  if (repeatRate > 0 && repeatRate < RepeatTimer.Period()) RepeatTimer.SetPeriod(repeatRate);
}
