// The audio level widgets in their three layouts, built by the panel
// builder's factory on a small device: what they show of the level and the
// assignment flags, and the exact blocks each input queues.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <functional>

#include "device/model/KVMenu.h"
#include "support/LogCapture.h"
#include "widgets/MyUpDown.h"
#include "widgets/NumberField.h"
#include "widgets/PictureButton.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/audio/ControlAudLevel.h"
#include "widgets/kvSlider.h"

using widgettest::DeviceFixture;
using widgettest::MouseHeld;
using widgettest::SetValueBlock;

namespace {

// The assignment control has to carry the number right after the level's, because the widget looks
// for its flags there.
constexpr int kLevel = 40;
constexpr int kAssign = 41;
constexpr int kCompanionCode = 12;

// What sets one layout apart from the others. captions, places and weights run in parallel: entry
// i - 1 belongs to channel i.
struct LayoutCase {
  const char* name;
  int code;
  const char* model;
  const char* widgetClass;
  const char* captionBeforeOpen;
  std::vector<const char*> captions;
  std::vector<QPoint> places;
  QSize toggleSize;
  std::vector<int> weights;
};

// The weights jump from 8 to 64 because 16 and 32 belong to Tie and Invert, so channel 5 has
// weight 64 and channel 8 has 512.
const LayoutCase kEight{"eight", 21, "KV 20", "ControlAudLevel8", "AudLevel8",
                        {"1", "2", "3", "4", "5", "6", "7", "8"},
                        {{66, 76}, {89, 76}, {66, 99}, {89, 99}, {66, 122}, {89, 122}, {66, 145}, {89, 145}},
                        {20, 20}, {1, 2, 4, 8, 64, 128, 256, 512}};
const LayoutCase kFour{"four", 14, "KV 20", "ControlAudLevel", "AudLevel",
                       {"Ch 1", "Ch 2", "Ch 3", "Ch 4"}, {{70, 76}, {70, 99}, {70, 122}, {70, 145}},
                       {35, 20}, {1, 2, 4, 8}};
const LayoutCase kTwo{"two", 27, "KV 20", "ControlAudLevel2", "AudLevel", {"Ch 1", "Ch 2"},
                      {{70, 76}, {70, 99}}, {35, 20}, {1, 2}};

::testing::AssertionResult Near(const QColor& actual, const QColor& expected) {
  // Takes the largest difference over red, green, blue and alpha. Up to 6 is accepted, so a grey
  // of 119 may come out anywhere from 113 to 125.
  const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                          std::abs(actual.blue() - expected.blue()), std::abs(actual.alpha() - expected.alpha())});
  if (d <= 6) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near "
                                       << expected.name().toStdString();
}

// Each test runs once for each layout. Make puts a level and its assignment control on a small
// device and builds the widget; the tests then feed it echoes or user input and compare the blocks
// taken from the queue with the expected ones.
class AudioLevelTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  DeviceFixture fx;
  ControlAudLevelBase* widget = nullptr;

  // A level control of range min..max with the given places, and its
  // assignment control, built as the panel builder builds them.
  void Make(int min = -600, int max = 120, int places = 1, int current = -60, int deflt = 0, int flags = 0) {
    // All values are set before the build because the widget takes its name, range and unit only
    // when it opens. Tests that call this in a loop delete the widget at the end of each round.
    const LayoutCase& layout = GetParam();
    fx.device->modelNumber = QString::fromLatin1(layout.model);
    KVControl& level = fx.AddControl(kLevel, layout.code, QStringLiteral("Mic 1"));
    level.controlValueMin = qint16(min);
    level.controlValueMax = qint16(max);
    level.controlDecimalPlaces = quint8(places);
    level.controlValueCurrent = qint16(current);
    level.controlValueDefault = qint16(deflt);
    level.controlUnitName = QStringLiteral("dB");
    fx.AddControl(kAssign, kCompanionCode, QStringLiteral("Mic 1 Assign")).controlValueCurrent = qint16(flags);
    widget = fx.Build<ControlAudLevelBase>(kLevel);
    ASSERT_NE(widget, nullptr);
    qint64 x = 0, y = 0;
    // Building the companion control creates no second widget but registers the level's widget
    // with it, so that echoes of the flags refresh the toggles.
    fx.device->BuildInterfaceControl(x, y, 0, kAssign, kCompanionCode);
  }
  int Channels() const { return int(GetParam().weights.size()); }
  QString Field() const { return widget->ValueField->text(); }
  // Leaves the text uncommitted. Backspace clears the field first, so an empty argument really
  // leaves it empty; keyClicks with no characters would keep the old number.
  void Type(const QString& text) {
    QTest::mouseClick(widget->ValueField, Qt::LeftButton);
    widget->ValueField->selectAll();
    QTest::keyClick(widget->ValueField, Qt::Key_Backspace);
    QTest::keyClicks(widget->ValueField, text);
  }
  void Key(Qt::Key key) { QTest::keyClick(widget->ValueField, key); }
  static void Click(QWidget* target) { QTest::mouseClick(target, Qt::LeftButton); }
  // The toggles' states: channels in index order, then Tie and Invert.
  QString Shown() const {
    // With four channels, channel 1 and Tie on read as "1000 T-".
    QString shown;
    for (int i = 1; i <= widget->ChannelCount(); ++i) shown += widget->OutputBusAssign(i)->Value() ? u'1' : u'0';
    shown += widget->OutputTie->Value() ? QStringLiteral(" T") : QStringLiteral(" -");
    shown += widget->NewInvertButton->Value() ? u'I' : u'-';
    return shown;
  }
  // What the toggles should show for an assignment value.
  QString Expected(int flags) const {
    QString shown;
    // Only the weights this layout has are tested, so other bits are ignored. The value 65 gives
    // "10001000 --" with eight channels but "1000 --" with four.
    for (int w : GetParam().weights) shown += (flags & w) ? u'1' : u'0';
    shown += (flags & 16) ? QStringLiteral(" T") : QStringLiteral(" -");
    shown += (flags & 32) ? u'I' : u'-';
    return shown;
  }
  // Asks the style where it draws the thumb. upsideDown matches a vertical QSlider, whose minimum
  // lies at the bottom; without it the rectangle would be mirrored.
  QRect Thumb() const {
    QStyleOptionSlider option;
    option.initFrom(widget->Slider);
    option.orientation = Qt::Vertical;
    option.minimum = widget->Slider->minimum();
    option.maximum = widget->Slider->maximum();
    option.sliderPosition = widget->Slider->sliderPosition();
    option.sliderValue = widget->Slider->value();
    option.upsideDown = true;
    return widget->Slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle,
                                                   widget->Slider);
  }
};

// ---- Layout

TEST_P(AudioLevelTest, IsBuiltWithItsLayoutBeforeItOpens) {
  const LayoutCase& layout = GetParam();
  // Constructed directly, without a device, so the checks see the state before opening:
  // placeholder captions, a 0 to 100 fader and a repeat rate of 0, which opening later raises to
  // 100.
  std::unique_ptr<ControlAudLevelBase> fresh;
  if (layout.code == 21) fresh = std::make_unique<ControlAudLevel8>();
  else if (QLatin1String(layout.widgetClass) == QLatin1String("ControlAudLevel")) fresh = std::make_unique<ControlAudLevel>();
  else fresh = std::make_unique<ControlAudLevel2>();

  EXPECT_EQ(fresh->size(), QSize(120, 230));
  EXPECT_EQ(fresh->ControlBox->title(), QString::fromLatin1(layout.captionBeforeOpen));
  EXPECT_EQ(fresh->UnitLabel->text(), QStringLiteral("Units"));
  EXPECT_EQ(fresh->UnitLabel->textFormat(), Qt::PlainText);
  EXPECT_TRUE(fresh->ValueField->text().isEmpty());
  EXPECT_EQ(fresh->Slider->geometry(), QRect(21, 54, 21, 139));
  EXPECT_EQ(fresh->Slider->minimum(), 0);
  EXPECT_EQ(fresh->Slider->maximum(), 100);
  EXPECT_EQ(fresh->Slider->pageStep(), 20);
  // Without tracking, QSlider keeps its value during a drag and takes the new one on release, so a
  // drag leads to a single change.
  EXPECT_FALSE(fresh->Slider->hasTracking());
  EXPECT_EQ(fresh->MyUpDownAdj->repeatRate, 0);
  EXPECT_EQ(fresh->MyUpDownAdj->geometry(), QRect(51, 18, 15, 29));
  EXPECT_EQ(fresh->ValueField->geometry(), QRect(8, 21, 39, 22));
  EXPECT_EQ(fresh->DefaultButton->geometry(), QRect(5, 206, 52, 18));
  EXPECT_EQ(fresh->DefaultButton->text(), QStringLiteral("Default"));
  EXPECT_EQ(fresh->OutputBusAssignText->text(), QStringLiteral("Output Bus Ch Assign"));
  EXPECT_EQ(fresh->OutputTie->geometry(), QRect(66, 171, 43, 20));
  EXPECT_EQ(fresh->NewInvertButton->geometry(), QRect(66, 197, 43, 20));
  EXPECT_EQ(fresh->OutputTie->Text, QStringLiteral("Tie"));
  EXPECT_EQ(fresh->NewInvertButton->Text, QStringLiteral("Invert"));

  ASSERT_EQ(fresh->ChannelCount(), int(layout.captions.size()));
  // Channel numbers start at 1. Zero and one past the last both give null.
  EXPECT_EQ(fresh->OutputBusAssign(0), nullptr);
  EXPECT_EQ(fresh->OutputBusAssign(fresh->ChannelCount() + 1), nullptr);
  for (int i = 1; i <= fresh->ChannelCount(); ++i) {
    ToggleButton* toggle = fresh->OutputBusAssign(i);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->Text, QString::fromLatin1(layout.captions[size_t(i - 1)])) << i;
    EXPECT_EQ(toggle->geometry(), QRect(layout.places[size_t(i - 1)], layout.toggleSize)) << i;
    EXPECT_FALSE(toggle->Value());
    EXPECT_EQ(toggle->ActiveColor, QColor(0x00, 0x97, 0x01));
    EXPECT_EQ(toggle->InactiveColor, QColor(0xD8, 0xD8, 0xD8));
  }

  // Only the fader and the field take the keyboard focus, the fader first.
  QList<QWidget*> focusable;
  // Every child widget is searched, so a button or toggle that began to accept the focus would
  // raise the count above 2.
  for (QWidget* child : fresh->findChildren<QWidget*>())
    if (child->focusPolicy() != Qt::NoFocus) focusable << child;
  EXPECT_EQ(focusable.size(), 2);
  EXPECT_EQ(fresh->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(fresh->Slider->nextInFocusChain(), static_cast<QWidget*>(fresh->ValueField));
}

TEST_P(AudioLevelTest, OpensWithTheLevelsNameRangeUnitAndValue) {
  struct Case {
    int places, current;
    const char* shown;
  };
  // The two-place format counts in steps of 0.05: raw 125 is 125 / 20 = 6.25, and -35 is -1.75.
  // With one place the same 125 is 12.5.
  const Case cases[] = {{0, -60, "-60"}, {1, 125, "12.5"}, {2, 125, "6.25"}, {2, -35, "-1.75"}};
  for (const Case& c : cases) {
    Make(-600, 300, c.places, c.current, 0, 0);
    EXPECT_EQ(QString::fromLatin1(widget->metaObject()->className()), QLatin1String(GetParam().widgetClass));
    EXPECT_EQ(widget->ControlBox->title(), QStringLiteral("Mic 1"));
    EXPECT_EQ(widget->UnitLabel->text(), QStringLiteral("dB"));
    EXPECT_EQ(widget->Slider->minimum(), -600);
    EXPECT_EQ(widget->Slider->maximum(), 300);
    EXPECT_EQ(widget->Slider->orientation(), Qt::Vertical);
    EXPECT_EQ(widget->Slider->value(), c.current);
    EXPECT_EQ(Field(), QString::fromLatin1(c.shown));
    EXPECT_EQ(widget->MyUpDownAdj->repeatRate, 100);
    // The level's widget is registered with the assignment control as well, which is how a change
    // of the flags reaches the toggles.
    EXPECT_EQ(fx.Control(kAssign).controlInstances.front().data(), widget);
    // Setting up range and value moves the fader, but none of that may count as user input and be
    // sent.
    EXPECT_TRUE(fx.TakeQueue().isEmpty());
    delete widget;
  }
}

TEST_P(AudioLevelTest, DeviceTextsAreShownAsTheyAreAndOnlyAtOpening) {
  Make();
  // Name, unit and maximum change in the model after opening. The echo that follows refreshes the
  // value only, so the old title and the maximum of 120 must remain.
  fx.Control(kLevel).controlName = QStringLiteral("<b>A&B</b>");
  fx.Control(kLevel).controlUnitName = QStringLiteral("<i>dB</i>");
  fx.Control(kLevel).controlValueMax = 30000;
  fx.EchoValue(kLevel, 0);
  EXPECT_EQ(widget->ControlBox->title(), QStringLiteral("Mic 1"));
  EXPECT_EQ(widget->Slider->maximum(), 120);
  delete widget;

  widget = fx.Build<ControlAudLevelBase>(kLevel);
  // The ampersand is doubled because a QGroupBox title treats a single one as a shortcut marker.
  // The markup stays visible as plain characters.
  EXPECT_EQ(widget->ControlBox->title(), QStringLiteral("<b>A&&B</b>"));
  EXPECT_EQ(widget->UnitLabel->text(), QStringLiteral("<i>dB</i>"));
  EXPECT_EQ(widget->UnitLabel->textFormat(), Qt::PlainText);
}

// ---- Refresh

TEST_P(AudioLevelTest, TogglesMirrorTheAssignmentFlags) {
  Make();
  // The sequence switches flags both on and off. 48 is Tie and Invert alone, 960 is channels 5 to
  // 8 alone, -1 sets every bit, and 1024 matches no toggle, so everything must go off.
  for (const int flags : {0, 48, 65, 3, 12, 15, 960, 1023, -1, 1024, 0}) {
    fx.EchoValue(kAssign, flags);
    EXPECT_EQ(Shown(), Expected(flags)) << flags;
  }
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

TEST_P(AudioLevelTest, AnEchoWhileTypingMovesTheFaderAndTogglesButKeepsTheText) {
  Make(-600, 120, 1, -60);
  // From here the field holds an uncommitted entry. The echoes may move the fader and the toggles
  // but must not overwrite the text.
  Type(QStringLiteral("3.5"));
  fx.EchoValue(kLevel, -200);
  fx.EchoValue(kAssign, 1);
  EXPECT_EQ(Field(), QStringLiteral("3.5"));
  EXPECT_EQ(widget->Slider->value(), -200);
  EXPECT_EQ(Shown(), Expected(1));
  Key(Qt::Key_Return);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, 35)});
  // Return has ended the entry, so the field follows the device again.
  fx.EchoValue(kLevel, -250);
  EXPECT_EQ(Field(), QStringLiteral("-25"));
  // A level the device disables disables the whole widget, which still follows.
  fx.EchoValue(kLevel, -210, false);
  // Disabling comes with the level's echo. The refresh must still go through, so fader and field
  // show -210 even though the user cannot touch them.
  EXPECT_FALSE(widget->ControlBox->isEnabled());
  EXPECT_FALSE(widget->OutputBusAssign(1)->isEnabled());
  EXPECT_EQ(widget->Slider->value(), -210);
  EXPECT_EQ(Field(), QStringLiteral("-21"));
  fx.EchoValue(kLevel, -220, true);
  EXPECT_TRUE(widget->ControlBox->isEnabled());
  EXPECT_EQ(Field(), QStringLiteral("-22"));
}

TEST_P(AudioLevelTest, AnUncommittedNumberGivesWayWhenTheFieldLosesTheFocusToTheProgram) {
  // Each case takes the focus away without the user leaving the field. The typed 3.5 must then be
  // dropped, not sent, and the field must return to the device's level.
  struct Case {
    const char* name;
    std::function<void(DeviceFixture&)> withdraw;
    const char* shown;
  };
  // Disabling arrives with a new level, so -200 shows as -20. Hiding the page brings no echo, so
  // the field falls back to the level it opened with, -60, shown as -6.
  const Case cases[] = {
      {"device disables the level", [](DeviceFixture& f) { f.EchoValue(kLevel, -200, false); }, "-20"},
      {"page hidden", [](DeviceFixture& f) { f.device->KVMenus.front()->content->hide(); }, "-6"},
  };
  for (const Case& c : cases) {
    Make(-600, 120, 1, -60);
    Type(QStringLiteral("3.5"));
    ASSERT_TRUE(widget->ValueField->hasFocus());
    c.withdraw(fx);
    EXPECT_FALSE(widget->ValueField->hasFocus()) << c.name;
    EXPECT_EQ(Field(), QString::fromLatin1(c.shown)) << c.name;
    EXPECT_FALSE(widget->userInput) << c.name;
    EXPECT_TRUE(fx.TakeQueue().isEmpty()) << c.name;
    // Brings back the page hidden by the second case. The echo after it proves that no entry is
    // still pending, since the field would otherwise keep its text.
    fx.device->KVMenus.front()->content->show();
    fx.EchoValue(kLevel, -250);
    EXPECT_EQ(Field(), QStringLiteral("-25")) << c.name;
    EXPECT_TRUE(fx.TakeQueue().isEmpty()) << c.name;
    delete widget;
  }
}

TEST_P(AudioLevelTest, AMissingAssignmentControlShowsNoFlagsAndIsLoggedOnce) {
  LogCapture log;
  const LayoutCase& layout = GetParam();
  fx.device->modelNumber = QString::fromLatin1(layout.model);
  // Only the level is added, so number 41 does not exist when the widget looks for its flags.
  KVControl& level = fx.AddControl(kLevel, layout.code);
  level.controlValueMin = -100;
  level.controlValueMax = 100;
  widget = fx.Build<ControlAudLevelBase>(kLevel);
  ASSERT_NE(widget, nullptr);
  // Two refreshes both meet the absent control, yet the log must hold a single line about it. The
  // toggles show the same as for a flag value of 0.
  fx.EchoValue(kLevel, 5);
  fx.EchoValue(kLevel, 6);
  EXPECT_EQ(Shown(), Expected(0));
  EXPECT_EQ(log.lines.filter(QStringLiteral("No assignment control 41")).size(), 1);
  EXPECT_TRUE(log.lines.filter(QStringLiteral("No assignment control 41")).front().startsWith(QStringLiteral("_ERR: ")));
  // A click still asks the device for the flag.
  Click(widget->OutputTie);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kAssign, 16, 6)});
}

TEST_P(AudioLevelTest, NoFlagBlockWhenTheAssignmentControlWouldBeBeyondTheLast) {
  // A level with number 255 would have its assignment control at 256, which does not fit the
  // single byte a block has for the control number.
  LogCapture log;
  const LayoutCase& layout = GetParam();
  fx.device->modelNumber = QString::fromLatin1(layout.model);
  fx.AddControl(255, layout.code);
  widget = fx.Build<ControlAudLevelBase>(255);
  ASSERT_NE(widget, nullptr);
  Click(widget->OutputBusAssign(1));
  Click(widget->NewInvertButton);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  // Both clicks are refused, and each leaves its own log line.
  EXPECT_EQ(log.lines.filter(QStringLiteral("not sent")).size(), 2);
  // The level itself still goes.
  widget->DefaultButton->click();
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(255, 0)});
}

// ---- Scale marks

TEST_P(AudioLevelTest, MarksShowTheEndsAndTheDefault) {
  struct Case {
    int min, max, deflt;
    std::optional<int> y;
  };
  // The default mark lies at 181 minus the whole part of 119 times the default's share of the
  // range. For -600..120 and default 0 that is 119 * 600 / 720 = 99, so row 82. The range 5..5 has
  // no length to divide by and gets no mark.
  const Case cases[] = {{0, 100, 0, 181},        {0, 100, 100, 62}, {0, 100, 50, 122},
                        {-32768, 32767, 0, 122}, {-600, 120, 0, 82}, {5, 5, 5, std::nullopt}};
  const QColor kGrey(0x77, 0x77, 0x77);
  const QColor kBlack(Qt::black);
  for (const Case& c : cases) {
    Make(c.min, c.max, 0, c.min, c.deflt);
    const ControlAudLevelBase::Marks marks = widget->MarkPositions();
    EXPECT_EQ(marks.top, 63);
    EXPECT_EQ(marks.bottom, 182);
    EXPECT_EQ(marks.defaultMark, c.y) << c.min << ".." << c.max << " default " << c.deflt;
    // The positions are also checked in the painted widget, with one pixel on each line: grey for
    // the two ends, black for the default.
    const QImage image = widget->grab().toImage();
    EXPECT_TRUE(Near(image.pixelColor(48, 63), kGrey));
    EXPECT_TRUE(Near(image.pixelColor(45, 182), kGrey));
    if (c.y) {
      EXPECT_TRUE(Near(image.pixelColor(50, *c.y), kBlack));
    } else {
      // Without a default mark, no row between the two end marks may be black in the column where
      // the mark would be.
      for (int y = 64; y < 182; ++y) EXPECT_FALSE(Near(image.pixelColor(50, y), kBlack)) << y;
    }
    delete widget;
  }
}

// ---- Typed entry

TEST_P(AudioLevelTest, ReturnCommitsTheTypedLevelInModeZero) {
  struct Case {
    int min, max, places;
    const char* typed;
    int sent;
    const char* shown;
  };
  // Extra digits are cut off toward zero, not rounded: -12.35 becomes -123 and 0.29 becomes 2.
  // With two places 1.5 is 1.5 * 20 = 30. Numbers outside the range go to the nearer end, and
  // "abc" counts as 0, which the range 10..100 lifts to 10.
  const Case cases[] = {
      {-600, 120, 1, "-12.35", -123, "-12.3"}, {0, 1000, 2, "1.5", 30, "1.5"}, {-600, 120, 1, "0.29", 2, "0.2"},
      {-100, 100, 0, "7.9", 7, "7"},           {-100, 100, 0, "-7.9", -7, "-7"}, {-600, 120, 1, "99", 120, "12"},
      {-600, 120, 1, "-99", -600, "-60"},      {10, 100, 0, "abc", 10, "10"},
  };
  for (const Case& c : cases) {
    Make(c.min, c.max, c.places, 0);
    Type(QString::fromLatin1(c.typed));
    // Typing raises userInput and the commit lowers it. While it is up, echoes leave the text
    // alone.
    EXPECT_TRUE(widget->userInput);
    Key(Qt::Key_Return);
    EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, c.sent)}) << c.typed;
    // The field is rewritten from the value that was sent, so the user sees the cut or limited
    // number and not what was typed.
    EXPECT_EQ(Field(), QString::fromLatin1(c.shown)) << c.typed;
    EXPECT_EQ(widget->Slider->value(), std::clamp(c.sent, c.min, c.max)) << c.typed;
    EXPECT_FALSE(widget->userInput);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    delete widget;
  }
}

TEST_P(AudioLevelTest, TheBlockOfATypedLevelIsTheDevicesBytes) {
  Make(-600, 120, 1, 0);
  Type(QStringLiteral("-12.35"));
  Key(Qt::Key_Enter);
  // Written out by hand, so that it does not depend on the SetValueBlock helper. -12.35 is cut to
  // -123, which as a 16-bit number is 0xFF85: 255 and 133, high byte first. The rest, including
  // the mode in byte 4, stays 0.
  QByteArray expected(40, '\0');
  expected[0] = char(26);
  expected[1] = char(40);
  expected[2] = char(255);
  expected[3] = char(133);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{expected});
}

TEST_P(AudioLevelTest, LeavingTheFieldCommitsOnlyWhileTheLinkIsAlive) {
  Make(-600, 120, 1, -60);
  // With this status, leaving the field by Tab must send nothing. The entry stays open, with its
  // text and userInput kept, so the number is not lost.
  fx.device->korvelStatus = Korvel::kStatusReadingCache;
  Type(QStringLiteral("4"));
  fx.elsewhere->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_EQ(Field(), QStringLiteral("4"));
  EXPECT_TRUE(widget->userInput);
  // Return commits all the same.
  widget->ValueField->setFocus(Qt::MouseFocusReason);
  Key(Qt::Key_Return);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, 40)});

  // With the link alive the same move commits: 5 with one place goes out as 50. The focus stays on
  // the widget the user went to, whereas Return clears it.
  fx.device->korvelStatus = Korvel::kStatusAlive;
  Type(QStringLiteral("5"));
  fx.elsewhere->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, 50)});
  EXPECT_FALSE(widget->userInput);
  EXPECT_TRUE(fx.elsewhere->hasFocus());
  // Typing alone sends nothing.
  Type(QStringLiteral("7.5"));
  Key(Qt::Key_Left);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

// ---- Arrows

TEST_P(AudioLevelTest, AnArrowClickSendsOneStepAndShowsNothingBeforeTheEcho) {
  struct Case {
    int min, max, places, current;
    const char* typed;  // nullptr: the shown value
    int up, down;
  };
  // A step is one raw unit whatever the number of places. At an end the limited value is still
  // sent, such as -600 for a step below -600. An empty or unreadable field counts as 0, so the
  // range 5..10 yields 5 in both directions.
  const Case cases[] = {
      {-600, 600, 1, 125, nullptr, 126, 124},    {-600, 600, 2, 125, nullptr, 126, 124},
      {-600, 120, 1, -600, nullptr, -599, -600}, {-600, 120, 1, 120, nullptr, 120, 119},
      {-10, 10, 0, 3, "", 1, -1},
      {-10, 10, 0, 3, "x7", 1, -1},            {5, 10, 0, 7, "", 5, 5},
  };
  for (const Case& c : cases) {
    Make(c.min, c.max, c.places, c.current);
    if (c.typed) Type(QString::fromLatin1(c.typed));
    const QString before = Field();
    Click(widget->MyUpDownAdj->Up);
    Click(widget->MyUpDownAdj->Down);
    // Both clicks start from the same shown value because no echo comes between them. From 125
    // they give 126 and 124, not 126 and then 125.
    EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kLevel, c.up), SetValueBlock(kLevel, c.down)}))
        << c.current;
    EXPECT_EQ(Field(), before);
    EXPECT_EQ(widget->Slider->value(), c.current);
    EXPECT_FALSE(widget->userInput);
    delete widget;
  }
}

TEST_P(AudioLevelTest, AHeldArrowRepeatsAfterHalfASecondThenEveryTenth) {
  Make(-100, 100, 0, 20);
  {
    MouseHeld held;
    QTest::mousePress(widget->MyUpDownAdj->Up, Qt::LeftButton);
    // One millisecond short of the first repeat. The press itself must not have sent a step
    // either.
    fx.clock.advance(499);
    EXPECT_TRUE(fx.TakeQueue().isEmpty());
    fx.clock.advance(1);
    EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, 21)});
    fx.clock.advance(99);
    EXPECT_TRUE(fx.TakeQueue().isEmpty());
    fx.clock.advance(1);
    // The second repeat sends 21 again, because the field still shows 20 until the device answers.
    EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, 21)});
    // Each step starts from the field, which only the echo moves.
    fx.EchoValue(kLevel, 21);
    fx.clock.advance(100);
  }
  QTest::mouseRelease(widget->MyUpDownAdj->Up, Qt::LeftButton);
  // After the echo of 21 both steps go to 22: one from the repeat at the end of the hold, the
  // other from the release, which counts as a step too.
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kLevel, 22), SetValueBlock(kLevel, 22)}));
  // A full second without the button must bring no further repeats.
  fx.clock.advance(1000);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

// ---- Default

TEST_P(AudioLevelTest, DefaultShowsAndSendsTheDefaultUnclamped) {
  struct Case {
    int min, max, places, deflt;
    const char* shown;
    int fader;
  };
  // In the last case the default of 150 lies above the maximum. It is sent and shown as it is,
  // while the slider can go no further than 100.
  const Case cases[] = {{-100, 100, 0, -6, "-6", -6}, {-600, 120, 1, 0, "0", 0}, {0, 100, 0, 150, "150", 100}};
  for (const Case& c : cases) {
    Make(c.min, c.max, c.places, 50, c.deflt);
    widget->DefaultButton->click();
    const QList<QByteArray> queued = fx.TakeQueue();
    EXPECT_EQ(queued, QList<QByteArray>{SetValueBlock(kLevel, c.deflt)});
    // -6 goes as 255, 250.
    if (c.deflt == -6 && !queued.isEmpty()) {
      EXPECT_EQ(queued.front().mid(2, 2), QByteArray("\xFF\xFA", 2));
    }
    EXPECT_EQ(Field(), QString::fromLatin1(c.shown));
    EXPECT_EQ(widget->Slider->value(), c.fader);
    delete widget;
  }
}

// ---- Fader

TEST_P(AudioLevelTest, ADragIsSentOnceWhenLetGoAndTheFieldFollowsTheEcho) {
  Make(0, 100, 0, 0);
  // The thumb is at the bottom because the level is the minimum, so the drag of 60 pixels goes
  // upward, toward smaller y.
  const QPoint thumb = Thumb().center();
  QTest::mousePress(widget->Slider, Qt::LeftButton, Qt::NoModifier, thumb);
  EXPECT_TRUE(widget->userInput);
  QTest::mouseMove(widget->Slider, thumb - QPoint(0, 60));
  // Nothing is queued while the thumb moves. The fader reports its value only when it is let go.
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  QTest::mouseRelease(widget->Slider, Qt::LeftButton, Qt::NoModifier, thumb - QPoint(0, 60));
  // Read back, because the level reached by 60 pixels depends on the style. The check that it is
  // above 0 makes sure the thumb was really caught.
  const int moved = widget->Slider->value();
  ASSERT_GT(moved, 0);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, moved)});
  EXPECT_EQ(Field(), QString::number(moved));
  // The device keeps another value: fader and field both show it.
  fx.EchoValue(kLevel, moved - 3);
  EXPECT_EQ(widget->Slider->value(), moved - 3);
  EXPECT_EQ(Field(), QString::number(moved - 3));
}

TEST_P(AudioLevelTest, ADragWhileTheFieldHasTheFocusSendsOnlyTheFadersValue) {
  Make(0, 100, 0, 0);
  // Leaves an uncommitted 40 in the focused field. Using the fader must discard it; a block for 40
  // would mean that losing the focus had committed the text.
  Type(QStringLiteral("40"));
  const QPoint thumb = Thumb().center();
  QTest::mousePress(widget->Slider, Qt::LeftButton, Qt::NoModifier, thumb);
  QTest::mouseMove(widget->Slider, thumb - QPoint(0, 60));
  QTest::mouseRelease(widget->Slider, Qt::LeftButton, Qt::NoModifier, thumb - QPoint(0, 60));
  const int moved = widget->Slider->value();
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, moved)});
  EXPECT_EQ(Field(), QString::number(moved));
  // The drag also ends the entry in the field: no widget has the focus, and userInput is down.
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  EXPECT_FALSE(widget->userInput);
}

TEST_P(AudioLevelTest, APressHeldInTheTrackSendsEveryLevelTheFaderShows) {
  // Qt repeats the page step while the press is held; the device answers
  // each level before the next repeat, or only after the release.
  for (const bool echoAtOnce : {true, false}) {
    Make(0, 1000, 0, 0);
    // A point near the top of the track, away from the thumb at the bottom, so the press is a page
    // step upward.
    const QPoint aboveThumb(widget->Slider->width() / 2, 4);
    QTest::mousePress(widget->Slider, Qt::LeftButton, Qt::NoModifier, aboveThumb);
    QList<QByteArray> sent = fx.TakeQueue();
    for (int repeat = 0; repeat < 3; ++repeat) {
      if (echoAtOnce) fx.EchoValue(kLevel, widget->Slider->value());
      // Triggers the slider's own repeat directly, so the test need not wait for Qt's timer.
      ASSERT_TRUE(widgettest::FireSliderRepeat(widget->Slider));
      sent << fx.TakeQueue();
    }
    QTest::mouseRelease(widget->Slider, Qt::LeftButton, Qt::NoModifier, aboveThumb);
    sent << fx.TakeQueue();
    // The page step is 20, so the press and three repeats give 20, 40, 60 and 80. The release adds
    // no block, and the result is the same whether or not the device answered in between.
    EXPECT_EQ(sent, (QList<QByteArray>{SetValueBlock(kLevel, 20), SetValueBlock(kLevel, 40),
                                       SetValueBlock(kLevel, 60), SetValueBlock(kLevel, 80)}))
        << echoAtOnce;
    EXPECT_EQ(widget->Slider->value(), 80);
    EXPECT_EQ(Field(), QStringLiteral("80"));
    // In the second round this is the first echo to arrive. It confirms the last level and must
    // move nothing.
    fx.EchoValue(kLevel, 80);
    EXPECT_EQ(widget->Slider->value(), 80);
    EXPECT_EQ(Field(), QStringLiteral("80"));
    EXPECT_FALSE(widget->userInput);
    // The press is over: nothing the program does to the fader is sent.
    widget->DefaultButton->click();
    EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kLevel, 0)});
    delete widget;
  }
}

TEST_P(AudioLevelTest, ChangesTheProgramMakesToTheFaderSendNothing) {
  Make(0, 100, 0, 10, 30);
  // A press on the thumb that moves nothing reports no change ...
  const QPoint thumb = Thumb().center();
  QTest::mousePress(widget->Slider, Qt::LeftButton, Qt::NoModifier, thumb);
  QTest::mouseRelease(widget->Slider, Qt::LeftButton, Qt::NoModifier, thumb);
  // userInput went up with the press and must come down again even though no value changed.
  // Otherwise the following changes would be taken for the user's and sent.
  EXPECT_FALSE(widget->userInput);
  // ... and what moves the fader afterwards is no fader entry.
  fx.EchoValue(kLevel, 60);
  widget->DefaultButton->click();
  Type(QStringLiteral("70"));
  Key(Qt::Key_Return);
  // The 30 comes from the Default button and the 70 from the field. The echo of 60 adds nothing,
  // and neither do the fader movements caused by the other two.
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kLevel, 30), SetValueBlock(kLevel, 70)}));
}

TEST_P(AudioLevelTest, KeysOnTheFocusedFaderSendEachStep) {
  Make(0, 100, 0, 10);
  widget->Slider->setFocus(Qt::TabFocusReason);
  // The arrow key adds one, 10 to 11, and Page Up adds the page step of 20, giving 31. Each key is
  // sent at once, and the focus stays on the fader so the user can go on.
  QTest::keyClick(widget->Slider, Qt::Key_Up);
  QTest::keyClick(widget->Slider, Qt::Key_PageUp);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kLevel, 11), SetValueBlock(kLevel, 31)}));
  EXPECT_EQ(Field(), QStringLiteral("31"));
  EXPECT_TRUE(widget->Slider->hasFocus());
}

// ---- Channel assignment, Tie and Invert

TEST_P(AudioLevelTest, EveryFlagToggleSendsItsWeightInModeSix) {
  // The flags start at 0, so each click switches one toggle on. The blocks go to the assignment
  // control, not to the level, and carry the clicked flag's weight alone.
  Make();
  QList<QByteArray> expected;
  for (int i = 1; i <= Channels(); ++i) {
    Click(widget->OutputBusAssign(i));
    expected << SetValueBlock(kAssign, GetParam().weights[size_t(i - 1)], 6);
  }
  Click(widget->OutputTie);
  Click(widget->NewInvertButton);
  expected << SetValueBlock(kAssign, 16, 6) << SetValueBlock(kAssign, 32, 6);
  EXPECT_EQ(fx.TakeQueue(), expected);
  // Clicked toggles show their new state until the device answers.
  EXPECT_EQ(Shown(), Expected(-1));
}

TEST_P(AudioLevelTest, ClickingOnAndOffQueuesTheSameBlockTwice) {
  Make();
  // Raised by hand to show that a toggle click leaves an entry in progress alone.
  widget->userInput = true;
  Click(widget->OutputBusAssign(2));
  Click(widget->OutputBusAssign(2));
  // The block names the flag to switch and not its new state, so switching on and switching off
  // look the same. Both must be queued, since dropping one as a duplicate would leave the flag on.
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{SetValueBlock(kAssign, 2, 6), SetValueBlock(kAssign, 2, 6)}));
  EXPECT_TRUE(widget->userInput);
}

TEST_P(AudioLevelTest, AnEchoThatLeavesTheFlagUnchangedBringsTheToggleBack) {
  // The flags start at 2, so only channel 2 is on. The clicks turn channel 1 on, channel 2 off and
  // Tie on, which the toggles show at once as 1 | 16.
  Make(-600, 120, 1, -60, 0, 2);
  Click(widget->OutputBusAssign(1));
  Click(widget->OutputBusAssign(2));
  Click(widget->OutputTie);
  EXPECT_EQ(Shown(), Expected(1 | 16));
  // The queue is emptied here so that the last check sees only the block of the second Tie click.
  fx.TakeQueue();
  // The device kept its flags: the echo of the assignment control restores them.
  fx.EchoValue(kAssign, 2);
  EXPECT_EQ(Shown(), Expected(2));
  // The device took the Tie flag.
  Click(widget->OutputTie);
  fx.EchoValue(kAssign, 2 | 16);
  EXPECT_EQ(Shown(), Expected(2 | 16));
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetValueBlock(kAssign, 16, 6)});
}

// The layout's name becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, AudioLevelTest, ::testing::Values(kEight, kFour, kTwo),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(AudioLevelEightTest, ChannelsFiveToEightLieAboveTieAndInvert) {
  DeviceFixture fx;
  fx.AddControl(kLevel, 21);
  fx.AddControl(kAssign, kCompanionCode);
  auto* widget = fx.Build<ControlAudLevel8>(kLevel);
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget->OutputBusAssign(6), Qt::LeftButton);
  QTest::mouseClick(widget->OutputBusAssign(8), Qt::LeftButton);
  // Written out by hand for channel 6, whose weight 128 fits the low byte: 0 and 128. Channel 8
  // has 512, which needs the high byte: 2 and 0.
  QByteArray sixth(40, '\0');
  sixth[0] = char(26);
  sixth[1] = char(41);
  sixth[2] = char(0);
  sixth[3] = char(128);
  sixth[4] = char(6);
  EXPECT_EQ(fx.TakeQueue(), (QList<QByteArray>{sixth, SetValueBlock(kAssign, 512, 6)}));
}

}  // namespace
