#include <gtest/gtest.h>

#include <QGroupBox>

#include "WidgetTestSupport.h"

using widgettest::DeviceFixture;

namespace {

// A control name is the device's text: an ampersand in it is shown, never
// taken for a shortcut mark.
TEST(ControlNameCaption, AnAmpersandIsShownAsItIs) {
  struct Kind {
    const char* what;
    quint8 pui;
  };
  const Kind kinds[] = {{"slider", 0},          {"value name", 1},     {"number", 4},     {"medium number", 6},
                        {"editable text", 10}, {"text indicator", 19}, {"small number", 24}};
  for (const Kind& k : kinds) {
    DeviceFixture fx;
    KVControl& c = fx.AddControl(7, k.pui, QStringLiteral("Bass & Treble"));
    c.controlValueMax = 10;
    auto* widget = fx.Build<KVControlContainer>(7);
    ASSERT_NE(widget, nullptr) << k.what;
    auto* box = widget->findChild<QGroupBox*>(QStringLiteral("ControlBox"));
    ASSERT_NE(box, nullptr) << k.what;
    EXPECT_EQ(box->title(), QStringLiteral("Bass && Treble")) << k.what;
  }
}

}  // namespace
