#pragma once
#include <QAbstractEventDispatcher>
#include <QAbstractSlider>
#include <QApplication>
#include <QByteArray>
#include <QLineEdit>
#include <QList>
#include <QTest>
#include <QTimerEvent>
#include <QWidget>
#include <memory>
#include <ostream>

#include "device/interface/KVControlContainer.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"
#include "platform/Dialogs.h"
#include "platform/InputState.h"
#include "platform/MsTimer.h"
#include "widgets/MenuContent.h"

// Readable test failures for texts and byte blocks.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << bytes.toHex(' ').toStdString(); }

namespace widgettest {

// Holds the mouse button down, as the widgets ask it outside events, while
// it lives (QTest's presses do not reach that state).
class MouseHeld {
 public:
  MouseHeld() { Set(true); }
  ~MouseHeld() { Set(false); }
  static void Set(bool down) {
    InputState::Fake fake;
    fake.mouseDown = down;
    fake.shift = false;
    fake.frontmost = true;
    InputState::setFake(fake);
  }
};

// The input state every test starts from: mouse up, no Shift, in front.
inline void ResetInput() { MouseHeld::Set(false); }

inline void HoldShift(bool held) {
  InputState::Fake fake;
  fake.mouseDown = false;
  fake.shift = held;
  fake.frontmost = true;
  InputState::setFake(fake);
}

// Fires a slider's page-step repeat once, as Qt's repeat timer does while a
// press is held in the track (first after 500 ms, then every 50 ms). Returns
// false when the slider has no repeat running.
inline bool FireSliderRepeat(QAbstractSlider* slider) {
  const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(slider);
  if (timers.isEmpty()) return false;
  QTimerEvent tick(timers.front().timerId);
  QCoreApplication::sendEvent(slider, &tick);
  return true;
}

// A 40-byte set-value block as the link's SetControl builds it.
inline QByteArray SetValueBlock(int control, int value, int mode = 0) {
  QByteArray block(Korvel::kSetControlBlockLength, '\0');
  block[0] = char(26);
  block[1] = char(control);
  block[2] = char((value >> 8) & 0xFF);
  block[3] = char(value & 0xFF);
  block[4] = char(mode);
  return block;
}

// A 40-byte set-string block.
inline QByteArray SetStringBlock(int control, const QByteArray& text) {
  QByteArray block(Korvel::kSetControlBlockLength, '\0');
  block[0] = char(29);
  block[1] = char(control);
  for (int i = 0; i < text.size(); ++i) block[2 + i] = text[i];
  return block;
}

// A small device: one menu whose page sits in a shown, active window, and
// controls set directly. Widgets are made by the panel builder's factory.
// The fake clock comes first, so every timer the widgets make is fake, and
// goes last.
class DeviceFixture {
 public:
  FakeClock clock;
  std::shared_ptr<Korvel> device = std::make_shared<Korvel>();
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  ScriptedDialogs* dialogs = nullptr;
  // Somewhere else for the focus to go: Tab from a widget's field lands here.
  QLineEdit* elsewhere = nullptr;

  DeviceFixture() {
    ResetInput();
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    Dialogs::setInstance(std::move(scripted));
    auto menu = std::make_shared<KVMenu>(device);
    device->KVMenus.push_back(menu);
    window->resize(MenuContent::kPageWidth + 20, MenuContent::kPageHeight + 20);
    menu->content->setParent(window.get());
    menu->content->move(0, 0);
    elsewhere = new QLineEdit(window.get());
    elsewhere->setGeometry(0, MenuContent::kPageHeight, 100, 20);
    window->show();
    QApplication::setActiveWindow(window.get());
  }
  ~DeviceFixture() {
    // The page goes with the window before the device lets its menu go.
    window.reset();
    InputState::clearFake();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  KVControl& AddControl(int number, int pui, const QString& name = QStringLiteral("Level")) {
    auto control = std::make_shared<KVControl>();
    control->controlNumber = quint8(number);
    control->controlPUI = quint8(pui);
    control->controlName = name;
    control->controlEnabled = true;
    control->dirty = false;
    device->KVControls[size_t(number)] = control;
    return *control;
  }

  KVControl& Control(int number) { return *device->KVControls[size_t(number)]; }

  // Builds the widget of the control through the factory, at (x, 0).
  template <class Widget>
  Widget* Build(int number, qint64 x = 0) {
    qint64 y = 0;
    device->BuildInterfaceControl(x, y, 0, number, Control(number).controlPUI);
    auto* widget = qobject_cast<Widget*>(Control(number).controlInstances.back().data());
    return widget;
  }

  // The blocks queued since the last call.
  QList<QByteArray> TakeQueue() {
    QList<QByteArray> queued = device->userSetControlQueue;
    device->userSetControlQueue.clear();
    return queued;
  }

  // What the dispatcher does with a value report that differs from the
  // model: store it and refresh every widget of the control.
  void EchoValue(int number, int value, bool enabled = true) {
    KVControl& control = Control(number);
    control.controlValueCurrent = qint16(value);
    control.controlEnabled = enabled;
    Refresh(number);
  }
  void EchoText(int number, const QString& text, qint64 display = 0) {
    KVControl& control = Control(number);
    control.controlString = text;
    control.controlDisplay = display;
    Refresh(number);
  }
  void Refresh(int number) {
    for (const auto& widget : Control(number).controlInstances)
      if (widget) widget->UpdateDisplay();
  }
};

}  // namespace widgettest
