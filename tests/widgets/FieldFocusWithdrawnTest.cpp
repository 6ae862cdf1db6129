// A typed entry that was never committed, in every device widget with an
// editable field, when the program takes the field's focus away: the device
// disables or hides the control, or the page goes out of view.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "WidgetTestSupport.h"
#include "device/model/KVMenu.h"
#include "widgets/KVTextField.h"
#include "widgets/MenuContent.h"

using widgettest::DeviceFixture;

namespace {

constexpr int kControl = 30;

struct Case {
  const char* name;
  int widgetCode;
  bool text;  // a text control, else a value control
  // Takes the focus from the field; `fx` shows the device's state.
  std::function<void(DeviceFixture& fx)> withdraw;
  const char* shownAfter;
};

void DisableValue(DeviceFixture& fx) { fx.EchoValue(kControl, 13, false); }
void HidePage(DeviceFixture& fx) { fx.device->KVMenus.front()->content->hide(); }
void DisableText(DeviceFixture& fx) { fx.EchoText(kControl, QStringLiteral("Studio B"), 1); }
void HideText(DeviceFixture& fx) { fx.EchoText(kControl, QStringLiteral("Studio B"), 2); }

const Case kCases[] = {
    {"slider, disabled", 0, false, DisableValue, "13"},
    {"slider, page hidden", 0, false, HidePage, "12"},
    {"number field, disabled", 6, false, DisableValue, "13"},
    {"number field, page hidden", 6, false, HidePage, "12"},
    {"small number field, disabled", 24, false, DisableValue, "13"},
    {"small number field, page hidden", 24, false, HidePage, "12"},
    {"text, display state 1", 10, true, DisableText, "Studio B"},
    {"text, display state 2", 10, true, HideText, "Studio B"},
    {"text, page hidden", 10, true, HidePage, "Studio A"},
};

TEST(FieldFocusWithdrawn, AnUncommittedEntryGivesWayToTheDevicesValue) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DeviceFixture fx;
    KVControl& control = fx.AddControl(kControl, c.widgetCode, QStringLiteral("Level"));
    control.controlValueMin = -100;
    control.controlValueMax = 100;
    control.controlValueCurrent = 12;
    if (c.text) {
      control.controlType = 1;
      control.controlString = QStringLiteral("Studio A");
    }
    auto* widget = fx.Build<KVControlContainer>(kControl);
    ASSERT_NE(widget, nullptr);
    auto* field = widget->findChild<KVTextField*>();
    ASSERT_NE(field, nullptr);

    QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("77"));
    ASSERT_TRUE(field->hasFocus());
    ASSERT_TRUE(widget->userInput);

    c.withdraw(fx);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(field->text(), QString::fromLatin1(c.shownAfter));
    EXPECT_FALSE(widget->userInput);
    EXPECT_TRUE(fx.TakeQueue().isEmpty());

    // Later reports rewrite the field.
    fx.device->KVMenus.front()->content->show();
    if (c.text) {
      fx.EchoText(kControl, QStringLiteral("Booth"), 0);
      EXPECT_EQ(field->text(), QStringLiteral("Booth"));
    } else {
      fx.EchoValue(kControl, -4);
      EXPECT_EQ(field->text(), QStringLiteral("-4"));
    }
    EXPECT_TRUE(fx.TakeQueue().isEmpty());
  }
}

}  // namespace
