/*
 * Checks the number field with arrows, in both its layouts, and the read-only number field. A test
 * adds a control, lets the factory build its widget, then echoes values in or clicks and types,
 * and compares the queued set-value blocks with the raw numbers expected. Raw numbers are shown
 * divided by ten times the decimal places, or as they are at zero places. The userInput flag links
 * the two directions: while it is set, an echo leaves the typed text alone, and a commit clears
 * it.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include "WidgetTestSupport.h"
#include "widgets/ControlAdjNumField.h"
#include "widgets/ControlNumField.h"
#include "widgets/MyUpDown.h"
#include "widgets/NumberField.h"
#include "widgets/PictureButton.h"

using widgettest::DeviceFixture;
using widgettest::MouseHeld;
using widgettest::SetValueBlock;

namespace {

constexpr int kControl = 12;

// Both layouts behave alike; each test runs on both.
class AdjNumFieldTest : public ::testing::TestWithParam<int> {
 protected:
  DeviceFixture fx;
  ControlAdjNumField* widget = nullptr;

  // Limits and value are raw units cast to qint16, so they must lie in -32768..32767. A failed
  // ASSERT_NE ends Make, not the calling test.
  void Make(int min, int max, int places = 0, int current = 0) {
    KVControl& c = fx.AddControl(kControl, GetParam(), QStringLiteral("Gain"));
    c.controlValueMin = qint16(min);
    c.controlValueMax = qint16(max);
    c.controlDecimalPlaces = quint8(places);
    c.controlValueCurrent = qint16(current);
    c.controlUnitName = QStringLiteral("dB");
    widget = fx.Build<ControlAdjNumField>(kControl);
    ASSERT_NE(widget, nullptr);
  }
  QString Field() const { return widget->ValueField->text(); }
  // The click comes first because it marks the field as being edited, which focus by Tab does not.
  // Selecting all lets the first key replace the old text.
  void Type(const QString& text) {
    QTest::mouseClick(widget->ValueField, Qt::LeftButton);
    widget->ValueField->selectAll();
    QTest::keyClicks(widget->ValueField, text);
  }
  void Key(Qt::Key key) { QTest::keyClick(widget->ValueField, key); }
};

TEST_P(AdjNumFieldTest, OpensWithTheFactorysLayoutAndTheControl) {
  Make(-100, 100, 1, -5);
  const bool medium = GetParam() == 6;
  EXPECT_EQ(qobject_cast<ControlMedAdjNumField*>(widget) != nullptr, medium);
  EXPECT_EQ(qobject_cast<ControlSmallAdjNumField*>(widget) != nullptr, !medium);
  EXPECT_EQ(widget->size(), medium ? QSize(164, 70) : QSize(79, 70));
  EXPECT_EQ(widget->ControlBox->title(), QStringLiteral("Gain"));
  EXPECT_EQ(widget->UnitLabel->text(), QStringLiteral("dB"));
  EXPECT_EQ(widget->MyUpDown1->repeatRate, medium ? 50 : 100);
  EXPECT_EQ(Field(), QStringLiteral("-0.5"));
  EXPECT_FALSE(widget->userInput);
}

struct ShownCase {
  int places, raw;
  const char* shown;
};

TEST_P(AdjNumFieldTest, ShowsTheScaledValueAndFollowsTheEnabledState) {
  // Two places divide by 20, not 100: raw 3 gives 3 / 20 = 0.15. One place divides by 10, and
  // trailing zeros are dropped, so 20 gives 2.
  const ShownCase cases[] = {{1, 20, "2"}, {1, -5, "-0.5"}, {1, -32768, "-3276.8"}, {2, 3, "0.15"}, {0, -12, "-12"}};
  for (const ShownCase& c : cases) {
    Make(-32768, 32767, c.places, 0);
    fx.EchoValue(kControl, c.raw);
    EXPECT_EQ(Field(), QString::fromLatin1(c.shown));
    delete widget;
  }
  Make(0, 10);
  fx.EchoValue(kControl, 3, false);
  EXPECT_FALSE(widget->ValueField->isEnabled());
  EXPECT_FALSE(widget->MyUpDown1->Up->isEnabled());
  fx.EchoValue(kControl, 3, true);
  EXPECT_TRUE(widget->ValueField->isEnabled());
}

struct CommitCase {
  int min, max, places;
  const char* typed;
  int sent;
  const char* shown;
};

TEST_P(AdjNumFieldTest, ReturnCommitsOnceShowsTheLimitedValueAndDropsTheFocus) {
  // The typed number is scaled back to raw units and cut toward zero: 1.25 * 10 = 12.5 is sent as
  // 12, and -1.25 as -12. Text that is no number counts as 0 and is then raised to the minimum,
  // here 5. Numbers too large for an int or a double end at the limit on their side.
  const CommitCase cases[] = {
      {-1000, 1000, 1, "1.25", 12, "1.2"},   {-1000, 1000, 1, "-1.25", -12, "-1.2"},
      {5, 50, 0, "volume", 5, "5"},          {5, 50, 0, "", 5, "5"},
      {0, 100, 0, "150", 100, "100"},        {0, 100, 0, "12345678901234567890", 100, "100"},
      {0, 100, 1, "1e400", 100, "10"},       {-20, 20, 0, "-300", -20, "-20"},
  };
  for (const CommitCase& c : cases) {
    Make(c.min, c.max, c.places, 0);
    Type(QString::fromLatin1(c.typed));
    Key(Qt::Key_Return);
    EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, c.sent)}) << c.typed;
    EXPECT_EQ(Field(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_FALSE(widget->userInput);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    delete widget;
  }
}

TEST_P(AdjNumFieldTest, LeavingAnUntouchedFieldResendsTheCurrentValue) {
  for (int places : {0, 1, 2, 3}) {
    Make(-32768, 32767, places, 0);
    // Rereading the text would lose units at three places: -7 / 30 is about -0.233333, and times
    // 30 that is -6.99999, which cuts to -6. An untouched field has to commit the raw value behind
    // its text.
    for (int raw : {-32768, -7, 1, 3, 17, 32767}) {
      fx.EchoValue(kControl, raw);
      QTest::mouseClick(widget->ValueField, Qt::LeftButton);
      QTest::keyClick(widget->ValueField, Qt::Key_Tab);
      // TakeQueue empties the queue, so each pass sees only its own block.
      EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, raw)}) << raw << " / " << places;
    }
    delete widget;
  }
}

TEST_P(AdjNumFieldTest, LeavingWhileTheDeviceIsNotAliveKeepsTheEdit) {
  Make(0, 100, 0, 3);
  fx.device->korvelStatus = Korvel::kStatusClosed;
  Type(QStringLiteral("44"));
  // Leaving the field commits only while the device is alive. Here the edit stays open, so the
  // echo of 9 must not replace 44.
  QTest::keyClick(widget->ValueField, Qt::Key_Tab);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_TRUE(widget->userInput);
  fx.EchoValue(kControl, 9);
  EXPECT_EQ(Field(), QStringLiteral("44"));
  // Return still sends; the link decides what becomes of it.
  widget->ValueField->setFocus();
  Key(Qt::Key_Return);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, 44)});
}

TEST_P(AdjNumFieldTest, EditingKeepsEchoesOutOfTheFieldUntilTheCommit) {
  Make(0, 100, 0, 3);
  QTest::mouseClick(widget->ValueField, Qt::LeftButton);
  fx.EchoValue(kControl, 9);
  EXPECT_EQ(Field(), QStringLiteral("3"));
  // Return ends the edit, which is why the echo of 4 gets through where 9 did not.
  Key(Qt::Key_Return);
  fx.EchoValue(kControl, 4);
  EXPECT_EQ(Field(), QStringLiteral("4"));
  // Tabbing in and typing does not hold the field against a report.
  widget->ValueField->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(widget->ValueField, QStringLiteral("8"));
  fx.EchoValue(kControl, 5);
  EXPECT_EQ(Field(), QStringLiteral("5"));
}

TEST_P(AdjNumFieldTest, ArrowsStepOneRawUnitFromTheText) {
  Make(0, 100, 0, 40);
  Type(QStringLiteral("5000"));
  // Up makes 5001 and Down 4999, and both are limited to 100 before sending. The arrows do not
  // rewrite the field, so the second click starts from 5000 again.
  QTest::mouseClick(widget->MyUpDown1->Up, Qt::LeftButton);
  QTest::mouseClick(widget->MyUpDown1->Down, Qt::LeftButton);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kControl, 100), SetValueBlock(kControl, 100)}));
  EXPECT_EQ(Field(), QStringLiteral("5000"));
  EXPECT_FALSE(widget->userInput);

  delete widget;
  Make(-100, 100, 2, 3);  // 0.15: one raw unit is 0.05
  // Without an echo the text stays at 0.15, so both clicks start from raw 3 and send 4.
  QTest::mouseClick(widget->MyUpDown1->Up, Qt::LeftButton);
  QTest::mouseClick(widget->MyUpDown1->Up, Qt::LeftButton);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kControl, 4), SetValueBlock(kControl, 4)}));
  fx.EchoValue(kControl, 4);
  EXPECT_EQ(Field(), QStringLiteral("0.2"));
}

TEST_P(AdjNumFieldTest, AHeldArrowRepeatsAtTheLayoutsRate) {
  Make(-100, 100, 0, 0);
  const int rate = GetParam() == 6 ? 50 : 100;
  {
    MouseHeld held;
    QTest::mousePress(widget->MyUpDown1->Up, Qt::LeftButton);
    // Repeats start after 500 ms and go on at the layout's rate: 500, 550 and 600 ms for medium,
    // 500, 600 and 700 ms for small. The release gives the fourth step.
    fx.clock.advance(500 + 2 * rate);
  }
  QTest::mouseRelease(widget->MyUpDown1->Up, Qt::LeftButton);
  EXPECT_EQ(fx.TakeQueue().size(), 4);
}

// The parameters are kind numbers: 6 builds the medium widget and 24 the small one. The lambda's
// result ends each test's name, so it must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(MediumAndSmall, AdjNumFieldTest, ::testing::Values(6, 24),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 6 ? std::string("Medium") : std::string("Small");
                         });

// ---- ControlNumField ----------------------------------------------------------

TEST(ControlNumField, ShowsTheScaledValueReadOnlyAndSendsNothing) {
  DeviceFixture fx;
  KVControl& c = fx.AddControl(3, 4, QStringLiteral("Temperature"));
  c.controlDecimalPlaces = 1;
  c.controlValueMin = 0;
  c.controlValueMax = 100;
  c.controlValueCurrent = 125;
  c.controlUnitName = QStringLiteral("C");
  auto* widget = fx.Build<ControlNumField>(3);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->size(), QSize(164, 70));
  EXPECT_EQ(widget->ControlBox()->title(), QStringLiteral("Temperature"));
  EXPECT_EQ(widget->UnitLabel()->text(), QStringLiteral("C"));
  // Outside the range: shown as it is.
  EXPECT_EQ(widget->ValueField()->text(), QStringLiteral("12.5"));

  const ShownCase cases[] = {{0, -32768, "-32768"}, {0, 0, "0"}, {1, 120, "12"}, {1, -5, "-0.5"}, {2, 125, "6.25"}};
  for (const ShownCase& shown : cases) {
    // Places changed in the open control take effect with the next echo, so one widget serves all
    // cases.
    c.controlDecimalPlaces = quint8(shown.places);
    fx.EchoValue(3, shown.raw);
    EXPECT_EQ(widget->ValueField()->text(), QString::fromLatin1(shown.shown));
  }
  fx.EchoValue(3, 1, false);
  EXPECT_FALSE(widget->ValueField()->isEnabled());
  EXPECT_FALSE(widget->UnitLabel()->isEnabled());
  c.controlDisplay = 2;
  fx.EchoValue(3, 1, true);
  EXPECT_TRUE(widget->isVisible());

  // Names are read at open only.
  c.controlName = QStringLiteral("Other");
  fx.Refresh(3);
  EXPECT_EQ(widget->ControlBox()->title(), QStringLiteral("Temperature"));

  widget->ValueField()->setFocus();
  QTest::keyClicks(widget->ValueField(), QStringLiteral("99"));
  QTest::keyClick(widget->ValueField(), Qt::Key_Return);
  // The raw value is still 1 from the last echo and the places still 2 from the last case, so the
  // field shows 1 / 20 = 0.05 and the typed 99 leaves no trace.
  EXPECT_EQ(widget->ValueField()->text(), QStringLiteral("0.05"));
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

}  // namespace
