// The widgets against an emulated device through the real link: a change made
// in a widget reaches the device, and the device's echo is what the panel shows.
#include <gtest/gtest.h>

#include <QStyle>
#include <QDir>
#include <QPushButton>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include "EmulatorTestSupport.h"
#include "LinkDriver.h"
#include "WidgetTestSupport.h"
#include "app/App.h"
#include "device/model/Windows1252.h"
#include "platform/Dialogs.h"
#include "widgets/ControlAdjNumField.h"
#include "widgets/ControlSlider.h"
#include "widgets/ControlTextWidgets.h"
#include "widgets/KVTextField.h"
#include "widgets/MyUpDown.h"
#include "widgets/NumberField.h"
#include "widgets/NumberFormat.h"
#include "widgets/PictureButton.h"
#include "widgets/UltimateSlider.h"
#include "windows/RenameWindow.h"

namespace {

using widgettest::MouseHeld;

// Limits the number of link ticks SetUp may spend on discovery and on building the panel.
constexpr int kDiscoveryTicks = 30000;
constexpr int kEchoTicks = 2000;

// The three controls sit at the indices given by their numbers. Gain has one decimal place, so its
// raw value 12 reads as 1.2, while Label is a text control whose content lives in "string" and
// whose numeric range is empty.
emulator::DeviceConfig PanelDevice() {
  emulator::DeviceConfig config;
  config.description = emulator::Description::fromJson(nlohmann::json::parse(R"({
    "format": 1, "modelNumber": "W1", "modelName": "Panel", "name": "Unit W",
    "swVersion": "1.0", "hwVersion": "A", "serialNumber": "W001",
    "menu": [{"name": "Main", "controlNumber": [0, 255, 1, 2]}],
    "control": [
      {"name": "Gain", "number": 0, "pui": 0, "tui": 0, "type": 0, "decimalPlaces": 1, "unitName": "dB",
       "valueMin": -100, "valueMax": 100, "valueDefault": 0, "valueCurrent": 12, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Delay", "number": 1, "pui": 6, "tui": 0, "type": 0, "decimalPlaces": 0, "unitName": "ms",
       "valueMin": 0, "valueMax": 500, "valueDefault": 0, "valueCurrent": 40, "modifiable": true,
       "enabled": true, "valueList": [], "string": ""},
      {"name": "Label", "number": 2, "pui": 10, "tui": 0, "type": 1, "decimalPlaces": 0, "unitName": "",
       "valueMin": 0, "valueMax": 0, "valueDefault": 0, "valueCurrent": 0, "modifiable": true,
       "enabled": true, "valueList": [], "string": "Cam"}
    ]
  })"));
  return config;
}

// Each test drives a widget with mouse and key events, steps the link until the emulated device
// holds the new value, and then checks the panel's own copy and the widget against it. Widget
// timers move only when a test advances the clock, and link traffic only when the link is run.
class WidgetsEndToEnd : public ::testing::Test {
 protected:
  // The widgets' timers run on the fake clock; the link is stepped by ticks.
  FakeClock clock;
  linktest::LinkDriver link{PanelDevice()};

  void SetUp() override {
    widgettest::ResetInput();
    link.start();
    // If the panel is not built in time, gtest skips the test body, so no test looks for widgets
    // that do not exist.
    ASSERT_TRUE(link.runUntil([this] { return link.kv->interfaceStatus == Korvel::kInterfaceBuilt; },
                              kDiscoveryTicks));
    // Let the first refresh round confirm the values.
    link.run(500);
  }
  void TearDown() override { InputState::clearFake(); }

  template <class Widget>
  Widget* WidgetOf(int number) {
    // The number is an index into KVControls and must be in range. An empty slot, a control
    // without a widget or a widget of another class gives null.
    const auto& control = link.kv->KVControls[size_t(number)];
    if (!control || control->controlInstances.empty()) return nullptr;
    return qobject_cast<Widget*>(control->controlInstances.front().data());
  }
  bool RunUntilDevice(const std::function<bool()>& done) { return link.runUntil(done, kEchoTicks); }
};

TEST_F(WidgetsEndToEnd, ASliderMovedByTheMouseSetsTheDevicesValue) {
  auto* widget = WidgetOf<ControlSlider>(0);
  ASSERT_NE(widget, nullptr);
  // Raw value 12 with one decimal place is shown as 1.2.
  EXPECT_EQ(widget->ValueField->text(), QStringLiteral("1.2"));
  UltimateSlider* slider = widget->mySlider;

  // The option is filled in by hand so that the style can tell where it draws the thumb. The press
  // has to land on it, since a press elsewhere on the track would be a page step instead of a
  // drag.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = Qt::Horizontal;
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  const QPoint thumb =
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
  {
    // The guard covers the whole drag and ends with the braces, before the clock is advanced, so
    // the slider's next mouse poll finds the button up.
    MouseHeld held;
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, thumb);
    QTest::mouseMove(slider, thumb + QPoint(60, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(60, 0));
  }
  // The value reached depends on the style's pixel geometry, so it is read back instead of being
  // fixed. It must exceed the starting 12, otherwise the later checks would pass without any
  // movement.
  const int moved = slider->value();
  ASSERT_GT(moved, 12);
  // One poll interval lets the slider notice that the mouse has been let go.
  clock.advance(UltimateSlider::kMousePollMs);

  ASSERT_TRUE(RunUntilDevice([&] { return link.device.value(0) == moved; }));
  // The device having the value is not enough. The queue must also be empty, and the ticks after
  // it give the echo time to arrive, so the checks see the settled state and not the slider's
  // local position.
  ASSERT_TRUE(RunUntilDevice([&] { return link.kv->userSetControlQueue.isEmpty(); }));
  link.run(200);
  EXPECT_EQ(link.kv->KVControls[0]->controlValueCurrent, moved);
  EXPECT_EQ(slider->value(), moved);
  EXPECT_EQ(widget->ValueField->text(), NumberFormat::DisplayText(moved, 1));
}

TEST_F(WidgetsEndToEnd, ANumberTypedInAFieldSetsTheDevicesValue) {
  auto* widget = WidgetOf<ControlAdjNumField>(1);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->ValueField->text(), QStringLiteral("40"));
  QTest::mouseClick(widget->ValueField, Qt::LeftButton);
  // Selecting everything makes the typed digits replace the 40 instead of being added to it.
  widget->ValueField->selectAll();
  QTest::keyClicks(widget->ValueField, QStringLiteral("250"));
  QTest::keyClick(widget->ValueField, Qt::Key_Return);

  ASSERT_TRUE(RunUntilDevice([&] { return link.device.value(1) == 250; }));
  link.run(200);
  // The panel's model must agree with the device, which shows that the echo was taken in and not
  // merely that the frame went out.
  EXPECT_EQ(link.kv->KVControls[1]->controlValueCurrent, 250);
  // The device answers the next arrow step; the field shows its echo.
  QTest::mouseClick(widget->MyUpDown1->Up, Qt::LeftButton);
  ASSERT_TRUE(RunUntilDevice([&] { return link.device.value(1) == 251; }));
  ASSERT_TRUE(RunUntilDevice([&] { return widget->ValueField->text() == QStringLiteral("251"); }));

  // A device that keeps a value of its own: the field shows what it answers,
  // not what was typed.
  const_cast<emulator::Control*>(link.device.control(1))->valueMax = 300;
  // Only the emulated control's maximum was lowered to 300. The panel still works with 500, so it
  // accepts 450 and sends it on.
  QTest::mouseClick(widget->ValueField, Qt::LeftButton);
  widget->ValueField->selectAll();
  QTest::keyClicks(widget->ValueField, QStringLiteral("450"));
  QTest::keyClick(widget->ValueField, Qt::Key_Return);
  // The typed number stays visible until the answer comes. The device limits 450 to 300, and that
  // echo then replaces the text.
  EXPECT_EQ(widget->ValueField->text(), QStringLiteral("450"));
  ASSERT_TRUE(RunUntilDevice([&] { return widget->ValueField->text() == QStringLiteral("300"); }));
  EXPECT_EQ(link.device.value(1), 300);
  EXPECT_EQ(link.kv->KVControls[1]->controlValueCurrent, 300);
}

TEST_F(WidgetsEndToEnd, TextTypedInAFieldSetsTheDevicesText) {
  auto* widget = WidgetOf<ControlEditText>(2);
  ASSERT_NE(widget, nullptr);
  KVTextField* field = widget->ControlStringField();
  EXPECT_EQ(field->text(), QStringLiteral("Cam"));
  // The field is focused and its content selected, so the new text replaces "Cam" entirely. Return
  // commits it.
  QTest::mouseClick(field, Qt::LeftButton);
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("Stage Left"));
  QTest::keyClick(field, Qt::Key_Return);

  // The device side is compared first. After further ticks the model and the field must hold the
  // same text, and userInput must be down so that later echoes are shown.
  ASSERT_TRUE(RunUntilDevice([&] { return link.device.text(2) == "Stage Left"; }));
  link.run(200);
  EXPECT_EQ(link.kv->KVControls[2]->controlString, QStringLiteral("Stage Left"));
  EXPECT_EQ(field->text(), QStringLiteral("Stage Left"));
  EXPECT_FALSE(widget->userInput);
}

// A device holds a text one byte a character: the text goes out as those
// bytes and comes back as the same text, whichever way it was sent.
TEST_F(WidgetsEndToEnd, AccentedTextsComeBackFromTheDeviceUnchanged) {
  auto* edit = WidgetOf<ControlEditText>(2);
  ASSERT_NE(edit, nullptr);
  // Works on a plain QLineEdit, so it serves both the name field of the rename window and the text
  // field on the panel. It only types; committing is left to the caller.
  const auto typeInto = [](QLineEdit* field, const QString& text) {
    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    // QTest's key names stop at ASCII: each letter goes as the text of a key.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_A, QString(c), Qt::NoModifier);
  };
  // Writes a small settings file and loads it through the normal command. The temporary folder
  // disappears when the lambda returns, so the load has to be done with the file by then. An
  // ASSERT in here leaves only the lambda, not the test.
  const auto loadSettings = [this](const QString& name, const QString& text) {
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("stage.mcf"));
    // The lines are a heading, the device name, the model number, a version and one entry for text
    // control 2. The file is encoded as Windows-1252, one byte for each character, like the texts
    // the device holds.
    const QByteArray lines = Windows1252::encode(QStringLiteral("Saved by Korvel Control\n") + name +
                                                 QStringLiteral("\nW1\n1.0\n2,str:") + text + QLatin1Char('\n'));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(lines) == lines.size());
    // Closing flushes the buffered bytes to disk before the loader opens the file.
    out.close();
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // The scripted answer stands for the user's choice in the file dialog, so nothing waits for
    // input. The instance is taken out again after the load.
    dialogs->addAnswer(file);
    Dialogs::setInstance(std::move(dialogs));
    link.kv->SettingsLoad();
    Dialogs::setInstance(nullptr);
  };
  // One way of getting a name, a text or both to the device. Null, as opposed to empty, marks a
  // part that this way does not send and that the checks skip.
  struct Path {
    const char* what;
    QString name, text;  // what is sent; a null text or name is not sent that way
    std::function<void(const QString& name, const QString& text)> send;
  };
  // The paths run one after another on the same device. Each name and text differs from the value
  // held before, so an earlier result cannot satisfy the wait that follows.
  const Path paths[] = {
      {"rename window", QStringLiteral("B\u00fchne S\u00fcd"), QString(),
       [&](const QString& name, const QString&) {
         link.kv->OpenRenameWindow();
         RenameWindow* window = theApp()->renameWin;
         ASSERT_NE(window, nullptr);
         typeInto(window->NameField, name);
         // A letter the device cannot hold is refused as it is typed.
         QTest::sendKeyEvent(QTest::Click, window->NameField, Qt::Key_A, QStringLiteral("\u20ac"), Qt::NoModifier);
         // The euro sign typed just before must have left no trace in the field.
         EXPECT_EQ(window->NameField->text(), name);
         QTest::mouseClick(window->RenameButton, Qt::LeftButton);
       }},
      {"text field", QString(), QStringLiteral("R\u00e9gie \u00e0 c\u00f4t\u00e9"),
       [&](const QString&, const QString& text) {
         typeInto(edit->ControlStringField(), text);
         QTest::keyClick(edit->ControlStringField(), Qt::Key_Return);
       }},
      {"settings file", QStringLiteral("Sc\u00e8ne Ost"), QStringLiteral("\u00c6\u00d8\u00c5 \u00df"),
       [&](const QString& name, const QString& text) { loadSettings(name, text); }},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.what);
    p.send(p.name, p.text);
    const auto deviceHolds = [&] {
      // The device is compared byte by byte. The letters used here have the same single byte in
      // Latin-1 and in Windows-1252, for example 0xE9 for an e with an acute accent, so toLatin1
      // gives the expected bytes.
      return (p.name.isNull() || link.device.name() == p.name.toLatin1().toStdString()) &&
             (p.text.isNull() || link.device.text(2) == p.text.toLatin1().toStdString());
    };
    // Five times the usual budget, 10000 ticks, because a path may send a name and a text. On
    // failure the device's bytes are printed in hex, which shows a wrong encoding where plain text
    // might not.
    ASSERT_TRUE(link.runUntil(deviceHolds, kEchoTicks * 5))
        << QByteArray::fromStdString(link.device.name()).toHex(' ').toStdString() << " / "
        << QByteArray::fromStdString(link.device.text(2)).toHex(' ').toStdString();
    // Once the queue is empty and the link is back in its refresh state, the further ticks can
    // bring the device's own texts back to the panel before they are compared.
    ASSERT_TRUE(link.runUntil(
        [&] { return link.kv->userSetControlQueue.isEmpty() && link.kv->commControlState == Korvel::kStateRefresh; },
        kEchoTicks * 5));
    link.run(500);
    if (!p.name.isNull()) {
      EXPECT_EQ(link.kv->name, p.name);
    }
    if (!p.text.isNull()) {
      EXPECT_EQ(link.kv->KVControls[2]->controlString, p.text);
    }
    // Checked for every path, including the one that changes only the name: the field must still
    // show what the panel's model holds.
    EXPECT_EQ(edit->ControlStringField()->text(), link.kv->KVControls[2]->controlString);
  }
}

}  // namespace
