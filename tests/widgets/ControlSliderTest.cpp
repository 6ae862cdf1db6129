/*
 * Checks the slider widget, whose slider, number field, arrows and Default button all set one
 * control value. Each test acts on a part, then compares the queued set-value blocks and what the
 * other parts show. The slider works in raw units; the field shows them divided by ten times the
 * decimal places, or unchanged at zero places. Return, Default and slider entries update the field
 * themselves, while the arrows only send and leave the showing to the echo. Mouse entries are sent
 * late, so those tests advance the fixture's clock before reading the queue.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "WidgetTestSupport.h"
#include "widgets/ControlSlider.h"
#include "widgets/MyUpDown.h"
#include "widgets/NumberField.h"
#include "widgets/PictureButton.h"
#include "widgets/UltimateSlider.h"

using widgettest::DeviceFixture;
using widgettest::MouseHeld;
using widgettest::SetValueBlock;

namespace {

constexpr int kControl = 7;

// Qt's group box lays a faint tint over what its container drew.
::testing::AssertionResult Near(const QColor& actual, const QColor& expected) {
  // The distance is the largest difference in a single channel, alpha included. With the limit of
  // 6, grey 0x77 accepts 0x71 to 0x7D.
  const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                          std::abs(actual.blue() - expected.blue()), std::abs(actual.alpha() - expected.alpha())});
  if (d <= 6) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.name(QColor::HexArgb).toStdString() << " is not near "
                                       << expected.name(QColor::HexArgb).toStdString();
}

class ControlSliderTest : public ::testing::Test {
 protected:
  DeviceFixture fx;
  ControlSlider* widget = nullptr;

  // A control of range min..max with the given places, built by the factory.
  void Make(int min, int max, int places = 0, int current = 0, int deflt = 0) {
    // Range, value and default are raw units cast to qint16, so they must fit -32768..32767. They
    // are set before Build because the widget takes its range and first text from the control when
    // it opens.
    KVControl& c = fx.AddControl(kControl, 0, QStringLiteral("Brightness"));
    c.controlValueMin = qint16(min);
    c.controlValueMax = qint16(max);
    c.controlDecimalPlaces = quint8(places);
    c.controlValueCurrent = qint16(current);
    c.controlValueDefault = qint16(deflt);
    c.controlUnitName = QStringLiteral("%");
    widget = fx.Build<ControlSlider>(kControl);
    ASSERT_NE(widget, nullptr);
  }
  QString Field() const { return widget->ValueField->text(); }
  // Afterwards the widget counts as being edited: userInput is set, and echoes leave the text
  // alone until a commit or an arrow step.
  void Type(const QString& text) {
    QTest::mouseClick(widget->ValueField, Qt::LeftButton);
    widget->ValueField->selectAll();
    QTest::keyClicks(widget->ValueField, text);
  }
  void Key(Qt::Key key) { QTest::keyClick(widget->ValueField, key); }
  // Asks the style where it draws the handle, in the slider's own coordinates, so that a drag can
  // start on it. The option is filled by hand because QSlider::initStyleOption is protected. The
  // answer depends on the range and the current position, so call it after Make and before
  // anything moves the slider.
  QRect Handle() {
    QStyleOptionSlider option;
    option.initFrom(widget->mySlider);
    option.subControls = QStyle::SC_None;
    option.orientation = Qt::Horizontal;
    option.minimum = widget->mySlider->minimum();
    option.maximum = widget->mySlider->maximum();
    option.sliderPosition = widget->mySlider->sliderPosition();
    option.sliderValue = widget->mySlider->value();
    option.singleStep = widget->mySlider->singleStep();
    option.pageStep = widget->mySlider->pageStep();
    return widget->mySlider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                                     widget->mySlider);
  }
};

TEST_F(ControlSliderTest, OpensWithTheControlsNameRangeUnitAndValue) {
  Make(-100, 100, 1, -42, 0);
  EXPECT_EQ(widget->size(), QSize(510, 70));
  EXPECT_EQ(widget->ControlBox->title(), QStringLiteral("Brightness"));
  EXPECT_EQ(widget->UnitLabel->text(), QStringLiteral("%"));
  EXPECT_EQ(widget->mySlider->minimum(), -100);
  EXPECT_EQ(widget->mySlider->maximum(), 100);
  EXPECT_EQ(widget->mySlider->value(), -42);
  EXPECT_EQ(Field(), QStringLiteral("-4.2"));
  EXPECT_EQ(widget->MyUpDownAdj->repeatRate, 100);
  // The widget holds the fixture's control object itself, so a change made through the fixture is
  // seen by the open widget.
  EXPECT_EQ(widget->myControl.get(), &fx.Control(kControl));
  // Setting the slider's range and first value must not count as a move by the user.
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

// The box, its Default button, its unit and its field show the system font
// at 10 points; the arrows keep their 9 points.
TEST_F(ControlSliderTest, CaptionsShowTheTenPointSystemFont) {
  Make(0, 100);
  QFont caption = QApplication::font();
  caption.setPointSizeF(10);
  for (const QWidget* part : std::initializer_list<const QWidget*>{
           widget->ControlBox, widget->DefaultButton, widget->UnitLabel, widget->ValueField}) {
    EXPECT_EQ(part->font(), caption) << part->objectName().toStdString();
    EXPECT_EQ(part->font().toString(), caption.toString()) << part->objectName().toStdString();
    // QFontInfo describes the font the system really picked, so this compares the size as drawn,
    // not only as requested.
    EXPECT_EQ(QFontInfo(part->font()).pixelSize(), QFontInfo(caption).pixelSize());
  }
  QFont arrows = caption;
  arrows.setPointSize(9);
  EXPECT_EQ(widget->MyUpDownAdj->Up->font().toString(), arrows.toString());
  EXPECT_EQ(widget->MyUpDownAdj->Down->font().toString(), arrows.toString());
}

TEST_F(ControlSliderTest, ARangeWhollyBelowZeroIsKeptWhole) {
  // A new QSlider runs from 0 to 99 and clips values to its range, so -250 survives only if the
  // range is set before the value.
  Make(-300, -200, 0, -250);
  EXPECT_EQ(widget->mySlider->minimum(), -300);
  EXPECT_EQ(widget->mySlider->maximum(), -200);
  EXPECT_EQ(widget->mySlider->value(), -250);
}

struct TypedCase {
  int min, max, places;
  const char* typed;
  int sent;
  const char* shown;
};

TEST_F(ControlSliderTest, ReturnCommitsTheTypedNumberOnceAndClearsTheFocus) {
  // The typed number is scaled to raw units and cut toward zero: 12.34 at one place is 123.4, sent
  // as 123 and shown as 12.3. Two places multiply by 20, so 7.5 becomes 150. Text that is no
  // number counts as 0, and an overflow such as -1e400 ends at the limit on its side.
  const TypedCase cases[] = {
      {-100, 100, 0, "12.7", 12, "12"},      {-1000, 1000, 1, "12.34", 123, "12.3"},
      {-1000, 1000, 1, "-1.25", -12, "-1.2"}, {0, 1000, 2, "7.5", 150, "7.5"},
      {10, 200, 0, "", 10, "10"},            {0, 255, 0, "999", 255, "255"},
      {0, 255, 0, "abc", 0, "0"},            {0, 255, 0, "99999999999999999999", 255, "255"},
      {-50, 50, 0, "-1e400", -50, "-50"},
  };
  for (const TypedCase& c : cases) {
    Make(c.min, c.max, c.places, 0);
    Type(QString::fromLatin1(c.typed));
    EXPECT_TRUE(widget->userInput);
    Key(Qt::Key_Return);
    EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, c.sent)}) << c.typed;
    EXPECT_EQ(Field(), QString::fromLatin1(c.shown)) << c.typed;
    // The slider takes the committed value without waiting for an echo.
    EXPECT_EQ(widget->mySlider->value(), c.sent) << c.typed;
    EXPECT_FALSE(widget->userInput);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    delete widget;
  }
}

TEST_F(ControlSliderTest, EnterCommitsAndOtherKeysReachTheField) {
  Make(0, 255, 0, 5);
  Type(QStringLiteral("17"));
  // Escape does not drop the edit and Up does not step the number, so Enter still sends 17.
  Key(Qt::Key_Escape);
  Key(Qt::Key_Up);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  Key(Qt::Key_Enter);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, 17)});
}

TEST_F(ControlSliderTest, LeavingTheFieldCommitsOnlyWhileTheDeviceIsAlive) {
  Make(0, 255, 0, 5);
  // While the cache is being read, leaving the field sends nothing and keeps the text and the edit
  // flag. Coming back and leaving again once the device is alive commits the same 40.
  fx.device->korvelStatus = Korvel::kStatusReadingCache;
  Type(QStringLiteral("40"));
  widget->DefaultButton->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_EQ(Field(), QStringLiteral("40"));
  EXPECT_TRUE(widget->userInput);

  fx.device->korvelStatus = Korvel::kStatusAlive;
  widget->ValueField->setFocus(Qt::TabFocusReason);
  widget->DefaultButton->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, 40)});
  EXPECT_FALSE(widget->userInput);
  // The focus stays where the user took it.
  EXPECT_TRUE(widget->DefaultButton->hasFocus());
}

TEST_F(ControlSliderTest, WindowDeactivationIsNoCommit) {
  Make(0, 255, 0, 5);
  Type(QStringLiteral("40"));
  QWidget other;
  other.show();
  // Activating another window takes the focus from the field without the user having left it. The
  // edit must survive this, with the focus back in the field when the window returns.
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(fx.window.get());
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_TRUE(widget->userInput);
  EXPECT_TRUE(widget->ValueField->hasFocus());
}

TEST_F(ControlSliderTest, AnEchoWhileEditingMovesTheSliderButKeepsTheTypedText) {
  Make(0, 255, 0, 5);
  Type(QStringLiteral("40"));
  fx.EchoValue(kControl, 77);
  EXPECT_EQ(Field(), QStringLiteral("40"));
  EXPECT_EQ(widget->mySlider->value(), 77);
  Key(Qt::Key_Return);
  // The committed block is dropped here: what matters for the echoes below is that the edit has
  // ended.
  fx.TakeQueue();
  fx.EchoValue(kControl, 40);
  EXPECT_EQ(Field(), QStringLiteral("40"));
  fx.EchoValue(kControl, -3);  // outside the range: shown as it is
  EXPECT_EQ(Field(), QStringLiteral("-3"));
  // A control the device disables disables the widget, which still follows.
  fx.EchoValue(kControl, 78, false);
  EXPECT_FALSE(widget->ControlBox->isEnabled());
  EXPECT_FALSE(widget->ValueField->isEnabled());
  EXPECT_EQ(widget->mySlider->value(), 78);
  EXPECT_EQ(Field(), QStringLiteral("78"));
  fx.EchoValue(kControl, 79, true);
  EXPECT_TRUE(widget->ValueField->isEnabled());
}

TEST_F(ControlSliderTest, TheArrowsStepFromTheFieldsTextAndLeaveTheShowingToTheEcho) {
  Make(0, 100, 0, 20);
  Type(QStringLiteral("50"));
  // The step starts from the typed 50, not from the control's 20. It also ends the edit, so the
  // next echo may replace the text.
  QTest::mouseClick(widget->MyUpDownAdj->Up, Qt::LeftButton);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, 51)});
  EXPECT_EQ(Field(), QStringLiteral("50"));
  EXPECT_EQ(widget->mySlider->value(), 20);
  EXPECT_FALSE(widget->userInput);
  // Up at the maximum still sends the maximum.
  fx.EchoValue(kControl, 100);
  // Up limits 101 to 100. No echo comes in between, so Down also starts from 100 and sends 99.
  QTest::mouseClick(widget->MyUpDownAdj->Up, Qt::LeftButton);
  QTest::mouseClick(widget->MyUpDownAdj->Down, Qt::LeftButton);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kControl, 100), SetValueBlock(kControl, 99)}));
  EXPECT_EQ(Field(), QStringLiteral("100"));
}

TEST_F(ControlSliderTest, AHeldArrowRepeatsEveryHundredMilliseconds) {
  Make(0, 100, 0, 20);
  {
    MouseHeld held;
    QTest::mousePress(widget->MyUpDownAdj->Down, Qt::LeftButton);
    // Repeats fall at 500, 600 and 700 ms, each stepping from 20 to 19. After the echo, the repeat
    // at 800 ms and the final release both step from 19 to 18, which makes five blocks.
    fx.clock.advance(750);
    // Each repeat steps from what the field shows: only echoes move it.
    fx.EchoValue(kControl, 19);
    fx.clock.advance(100);
  }
  QTest::mouseRelease(widget->MyUpDownAdj->Down, Qt::LeftButton);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kControl, 19), SetValueBlock(kControl, 19),
                                               SetValueBlock(kControl, 19), SetValueBlock(kControl, 18),
                                               SetValueBlock(kControl, 18)}));
}

TEST_F(ControlSliderTest, DefaultShowsAndSendsTheDefault) {
  Make(0, 1000, 1, 20, 125);
  // Unlike the arrows, the button updates the field and the slider itself: raw 125 at one place
  // shows as 12.5 with no echo.
  widget->DefaultButton->click();
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, 125)});
  EXPECT_EQ(Field(), QStringLiteral("12.5"));
  EXPECT_EQ(widget->mySlider->value(), 125);
}

TEST_F(ControlSliderTest, ADragIsSentOnceWhenTheMouseEntryEnds) {
  Make(0, 255, 0, 0);
  const QPoint thumb = Handle().center();
  {
    MouseHeld held;
    QTest::mousePress(widget->mySlider, Qt::LeftButton, Qt::NoModifier, thumb);
    EXPECT_TRUE(widget->userInput);
    QTest::mouseMove(widget->mySlider, thumb + QPoint(100, 0));
    // Time passing with the button down must send nothing, or the device would get values from the
    // middle of the drag.
    fx.clock.advance(400);
    EXPECT_TRUE(fx.TakeQueue().isEmpty());
    QTest::mouseRelease(widget->mySlider, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(100, 0));
  }
  // How far 100 pixels carry the handle depends on the style, so the test reads the value reached
  // and asks only that it grew.
  const int moved = widget->mySlider->value();
  ASSERT_GT(moved, 0);
  // The entry ends some time after the release, and the 200 ms cover that wait. The block above
  // closes first, so held is already gone.
  fx.clock.advance(200);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, moved)});
  EXPECT_EQ(Field(), QString::number(moved));
  EXPECT_FALSE(widget->userInput);
  // The echo of the sent value shows it again.
  fx.EchoValue(kControl, moved);
  EXPECT_EQ(widget->mySlider->value(), moved);
}

TEST_F(ControlSliderTest, APressHeldInTheTrackIsSentWhenLetGoWhereverTheRepeatsTookIt) {
  Make(0, 1000, 0, 0);
  // The point lies four pixels from the right end, far beyond where the repeats take the handle. A
  // handle that reached the pointer would stop stepping.
  const QPoint rightOfHandle(widget->mySlider->width() - 4, widget->mySlider->height() / 2);
  {
    MouseHeld held;
    QTest::mousePress(widget->mySlider, Qt::LeftButton, Qt::NoModifier, rightOfHandle);
    // The press and three repeats make four page steps of 20, hence the 80 below. Firing the
    // repeats by hand keeps their number fixed.
    for (int repeat = 0; repeat < 3; ++repeat) ASSERT_TRUE(widgettest::FireSliderRepeat(widget->mySlider));
    fx.clock.advance(400);
    EXPECT_TRUE(fx.TakeQueue().isEmpty());
    QTest::mouseRelease(widget->mySlider, Qt::LeftButton, Qt::NoModifier, rightOfHandle);
  }
  fx.clock.advance(200);
  EXPECT_EQ(widget->mySlider->value(), 80);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, 80)});
  EXPECT_EQ(Field(), QStringLiteral("80"));
  EXPECT_FALSE(widget->userInput);
}

TEST_F(ControlSliderTest, ADragWhileTheFieldHasTheFocusSendsOnlyTheSlidersValue) {
  Make(0, 255, 0, 0);
  // This leaves an uncommitted 40 in the focused field. Pressing the slider takes over the entry,
  // and the 40 must not go out beside the slider's value.
  Type(QStringLiteral("40"));
  ASSERT_TRUE(widget->ValueField->hasFocus());
  const QPoint thumb = Handle().center();
  {
    MouseHeld held;
    QTest::mousePress(widget->mySlider, Qt::LeftButton, Qt::NoModifier, thumb);
    QTest::mouseMove(widget->mySlider, thumb + QPoint(100, 0));
    QTest::mouseRelease(widget->mySlider, Qt::LeftButton, Qt::NoModifier, thumb + QPoint(100, 0));
  }
  fx.clock.advance(200);
  const int moved = widget->mySlider->value();
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kControl, moved)});
  EXPECT_EQ(Field(), QString::number(moved));
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  EXPECT_FALSE(widget->userInput);
}

TEST_F(ControlSliderTest, ArrowKeysOnTheSliderSendEachStep) {
  Make(0, 255, 0, 10);
  widget->mySlider->setFocus(Qt::TabFocusReason);
  // Keys send each step at once, without the wait of a mouse entry, so the clock is not advanced
  // here.
  QTest::keyClick(widget->mySlider, Qt::Key_Right);
  QTest::keyClick(widget->mySlider, Qt::Key_Right);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kControl, 11), SetValueBlock(kControl, 12)}));
  EXPECT_EQ(Field(), QStringLiteral("12"));
}

TEST_F(ControlSliderTest, TheWheelChangesNothing) {
  Make(0, 255, 0, 10);
  // One wheel notch is 120, so 360 stands for three notches.
  QWheelEvent wheel(QPointF(20, 10), widget->mySlider->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, 360),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget->mySlider, &wheel);
  // The long wait gives a delayed send the time to show up in the queue.
  fx.clock.advance(2000);
  EXPECT_EQ(widget->mySlider->value(), 10);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

TEST_F(ControlSliderTest, ProgramChangesOfTheSliderSendNothing) {
  Make(0, 255, 0, 10);
  // If moves made by the program were sent, every echo would go back to the device as a new
  // command.
  fx.EchoValue(kControl, 99);
  widget->mySlider->setValue(30);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

// Three or more places: a field the user did not change commits the value it
// showed, not the rounded text read back.
TEST_F(ControlSliderTest, AnUntouchedFieldWithThreePlacesCommitsTheShownValue) {
  // Raw 1 shows as 1 / 30 = 0.0333333. Times 30 that is 0.999999, which would cut to 0, yet Return
  // must send 1 and Up must step from 1 to 2.
  Make(-1000, 1000, 3, 1);
  EXPECT_EQ(Field(), QStringLiteral("0.0333333"));
  QTest::mouseClick(widget->ValueField, Qt::LeftButton);
  Key(Qt::Key_Return);
  QTest::mouseClick(widget->MyUpDownAdj->Up, Qt::LeftButton);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kControl, 1), SetValueBlock(kControl, 2)}));
}

TEST_F(ControlSliderTest, TicksMarkTheEndsAndTheDefault) {
  struct Case {
    int min, max, deflt;
    std::optional<int> x;
  };
  const QColor kGrey(0x77, 0x77, 0x77);
  const QColor kBlack(Qt::black);
  // The ticks span 240 pixels, from 89 to 329. Default 0 in -100..100 lies half way, 89 + 120 =
  // 209, and 128 in 0..255 gives 89 + 120.47, also 209. A range of a single value has no place for
  // a default tick, hence nullopt.
  const Case cases[] = {{-100, 100, 0, 209}, {0, 255, 128, 209}, {0, 255, 0, 89}, {5, 5, 5, std::nullopt}};
  for (const Case& c : cases) {
    Make(c.min, c.max, 0, c.min, c.deflt);
    const ControlSlider::Ticks ticks = widget->TickPositions();
    EXPECT_EQ(ticks.left, 89);
    EXPECT_EQ(ticks.right, 329);
    EXPECT_EQ(ticks.defaultTick, c.x) << c.min << ".." << c.max;
    // Image pixels match widget coordinates only at a device pixel ratio of 1, which the positions
    // below rely on.
    const QImage image = widget->grab().toImage();
    EXPECT_TRUE(Near(image.pixelColor(329, 58), kGrey));
    EXPECT_FALSE(Near(image.pixelColor(329, 59), kGrey));
    // A default at the minimum is drawn black over the left end tick, so no grey is expected
    // there. An empty optional differs from 89, so the 5..5 case is checked as well.
    if (c.x != 89) {
      EXPECT_TRUE(Near(image.pixelColor(89, 53), kGrey));
    }
    if (c.x) {
      // The default tick reaches two pixels further down than the end ticks.
      EXPECT_TRUE(Near(image.pixelColor(*c.x, 53), kBlack));
      EXPECT_TRUE(Near(image.pixelColor(*c.x, 60), kBlack));
      EXPECT_FALSE(Near(image.pixelColor(*c.x + 1, 60), kBlack));
    }
    delete widget;
  }
}

TEST_F(ControlSliderTest, TheDefaultTickIsWhiteInDarkAppearanceAndNoTicksWithoutTheBox) {
  Make(-100, 100, 0, 0, 0);
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  QApplication::setPalette(dark);
  EXPECT_TRUE(Near(widget->grab().toImage().pixelColor(209, 60), QColor(Qt::white)));
  // The palette belongs to the whole application, so it must be put back or later tests would draw
  // in dark colours. The same widget then paints a black tick, so the colour is chosen when
  // painting.
  QApplication::setPalette(saved);
  EXPECT_TRUE(Near(widget->grab().toImage().pixelColor(209, 60), QColor(Qt::black)));
  // The light palette is back, so a tick drawn here would be black.
  widget->ControlBox->hide();
  EXPECT_FALSE(Near(widget->grab().toImage().pixelColor(209, 60), QColor(Qt::black)));
}

}  // namespace
