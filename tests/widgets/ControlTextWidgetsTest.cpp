/*
 * Checks three widgets that show text: an editable one, a read-only indicator and a box naming the
 * current entry of a value list. Tests echo device texts in, or type and leave the field, then
 * compare the queued set-string blocks, the control's stored text and the field. In the editable
 * widget, gaining the focus sets userInput, which holds device texts back until a commit. A commit
 * sends only a text that differs from the stored one in more than letter case, and stores what it
 * sent.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <functional>
#include <QTest>

#include "WidgetTestSupport.h"
#include "widgets/ControlTextWidgets.h"
#include "widgets/KVTextField.h"

using widgettest::DeviceFixture;
using widgettest::SetStringBlock;

namespace {

constexpr int kControl = 20;

class EditTextTest : public ::testing::Test {
 protected:
  DeviceFixture fx;
  ControlEditText* widget = nullptr;

  // A failed assertion in SetUp makes GoogleTest skip the test body, so the tests can use widget
  // without checking it.
  void SetUp() override {
    KVControl& c = fx.AddControl(kControl, 10, QStringLiteral("Name"));
    c.controlType = 1;
    c.controlString = QStringLiteral("Studio A");
    widget = fx.Build<ControlEditText>(kControl);
    ASSERT_NE(widget, nullptr);
  }
  KVTextField* Field() const { return widget->ControlStringField(); }
  // An empty text sends no key: the old text stays, selected, and the next key pressed replaces
  // it.
  void Type(const QString& text) {
    QTest::mouseClick(Field(), Qt::LeftButton);
    Field()->selectAll();
    QTest::keyClicks(Field(), text);
  }
  // This is the text a commit compares with and writes to, so it tells a sent text from one that
  // was only typed.
  QString Model() { return fx.Control(kControl).controlString; }
};

TEST_F(EditTextTest, OpensWithTheControlsNameAndText) {
  EXPECT_EQ(widget->size(), QSize(164, 70));
  EXPECT_EQ(widget->ControlBox()->title(), QStringLiteral("Name"));
  EXPECT_EQ(Field()->text(), QStringLiteral("Studio A"));
  EXPECT_FALSE(Field()->isReadOnly());
  EXPECT_FALSE(widget->userInput);
}

TEST_F(EditTextTest, ReturnSendsAChangedTextOnce) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Both rounds use the same widget, so each needs its own word: a word already stored would not
    // be sent again.
    Type(key == Qt::Key_Return ? QStringLiteral("Stage") : QStringLiteral("Hall"));
    EXPECT_TRUE(widget->userInput);
    QTest::keyClick(Field(), key);
    const QString sent = key == Qt::Key_Return ? QStringLiteral("Stage") : QStringLiteral("Hall");
    EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetStringBlock(kControl, sent.toUtf8())});
    EXPECT_EQ(Model(), sent);
    EXPECT_FALSE(widget->userInput);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
  }
}

TEST_F(EditTextTest, AnUnchangedTextOrOneDifferingInLetterCaseOnlyIsNotSent) {
  Type(QStringLiteral("Studio A"));
  QTest::keyClick(Field(), Qt::Key_Return);
  // The field goes on showing the capitals although nothing was sent and the stored text keeps its
  // own letters.
  Type(QStringLiteral("STUDIO A"));
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_FALSE(widget->userInput);
  EXPECT_EQ(Field()->text(), QStringLiteral("STUDIO A"));
  EXPECT_EQ(Model(), QStringLiteral("Studio A"));
}

TEST_F(EditTextTest, AnEmptiedFieldIsSent) {
  Type(QString());
  // Type has left Studio A selected, so one Backspace clears it all. An empty text is a change
  // like any other and goes out as a block without characters.
  QTest::keyClick(Field(), Qt::Key_Backspace);
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetStringBlock(kControl, QByteArray())});
  EXPECT_EQ(Model(), QString());
}

TEST_F(EditTextTest, TabAndClickingElsewhereCommitWhileTheDeviceIsAlive) {
  Type(QStringLiteral("Booth"));
  QTest::keyClick(Field(), Qt::Key_Tab);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetStringBlock(kControl, "Booth")});
  EXPECT_FALSE(widget->userInput);
  EXPECT_TRUE(fx.elsewhere->hasFocus());

  // Outside the alive state, leaving the field sends nothing, keeps Booth as the stored text and
  // leaves the edit open.
  fx.device->korvelStatus = Korvel::kStatusReadingCache;
  Type(QStringLiteral("Loft"));
  QTest::mouseClick(fx.elsewhere, Qt::LeftButton);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_TRUE(widget->userInput);
  EXPECT_EQ(Model(), QStringLiteral("Booth"));
}

TEST_F(EditTextTest, TheWindowLosingActivationIsNotLeavingTheField) {
  Type(QStringLiteral("Loft"));
  QWidget other;
  other.show();
  QApplication::setActiveWindow(&other);
  QApplication::setActiveWindow(fx.window.get());
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_TRUE(widget->userInput);
  EXPECT_EQ(Field()->text(), QStringLiteral("Loft"));
}

TEST_F(EditTextTest, GainingTheFocusStartsAnEditThatKeepsDeviceTextsOut) {
  // There is no click here: focus alone starts the edit.
  Field()->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(widget->userInput);
  // The echo changes the stored text to Remote while the field keeps Studio A.
  fx.EchoText(kControl, QStringLiteral("Remote"), 0);
  EXPECT_EQ(Field()->text(), QStringLiteral("Studio A"));
  // Committing the untouched field sends its older text back: it differs
  // from the device's new text.
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetStringBlock(kControl, "Studio A")});
  // The device answers with a text of its own: shown now.
  fx.EchoText(kControl, QStringLiteral("Refused"));
  EXPECT_EQ(Field()->text(), QStringLiteral("Refused"));
}

TEST_F(EditTextTest, TypingStopsAtNineteenButDeviceTextsShowWhole) {
  // Of the 22 characters typed, the first 19 stay: 0 to 9 and a to i.
  Type(QStringLiteral("0123456789abcdefghijkl"));
  EXPECT_EQ(Field()->text(), QStringLiteral("0123456789abcdefghi"));
  QTest::keyClick(Field(), Qt::Key_Return);
  fx.TakeQueue();

  const QString longText = QStringLiteral("A device name of twenty-nine");
  // The limit has to apply to typing only. QLineEdit's maxLength would also cut a text set by the
  // program, and leaving the field could then send the shortened text back.
  fx.EchoText(kControl, longText);
  EXPECT_EQ(Field()->text(), longText);
  // A click in and out never writes a cut text back.
  QTest::mouseClick(Field(), Qt::LeftButton);
  QTest::mouseClick(fx.elsewhere, Qt::LeftButton);
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
  EXPECT_EQ(Model(), longText);
}

TEST_F(EditTextTest, AccentedLettersGoAsOneByteEach) {
  // Nineteen accented letters are nineteen bytes: the whole text fits its block.
  const QString accented(19, QChar(0xE9));
  Type(QString());
  // Each event carries the letter itself as its text. In UTF-8 the nineteen letters would take 38
  // bytes, one more than the 37 a block holds.
  for (int i = 0; i < accented.size(); ++i)
    QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_Eacute, QString(QChar(0xE9)), Qt::NoModifier);
  ASSERT_EQ(Field()->text(), accented);
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetStringBlock(kControl, QByteArray(19, '\xE9'))});
  EXPECT_EQ(Field()->text(), accented);
  EXPECT_EQ(Model(), accented);
}

TEST_F(EditTextTest, ACharacterWithoutASingleByteIsRefusedAsTyped) {
  Type(QStringLiteral("5 "));
  // The euro sign, like U+0152 below, has a byte in Windows-1252 but none in Latin-1, so refusing
  // it pins the encoding to Latin-1. The next character is a surrogate pair, two QChars, and
  // neither half may stay behind.
  QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_unknown, QStringLiteral("\u20ac"), Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_unknown, QStringLiteral("\U0001F3B5"), Qt::NoModifier);
  // A pasted piece is refused as a whole: the x goes too, though it has a byte of its own.
  Field()->insert(QStringLiteral("x\u0152"));  // as a paste inserts
  QTest::sendKeyEvent(QTest::Click, Field(), Qt::Key_Udiaeresis, QStringLiteral("\u00fc"), Qt::NoModifier);
  EXPECT_EQ(Field()->text(), QStringLiteral("5 \u00fc"));
  QTest::keyClick(Field(), Qt::Key_Return);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetStringBlock(kControl, "5 \xFC")});
}

TEST_F(EditTextTest, ADeviceTextLongerThanABlockIsSentOnlyWhenChanged) {
  // Forty letters, some accented: three more bytes than a set-string block holds.
  const QString longText = QStringLiteral("Projecteurs sc\u00e8ne c\u00f4t\u00e9 jardin, la r\u00e9gie!");
  ASSERT_EQ(longText.size(), 40);
  struct Leave {
    const char* what;
    std::function<void()> act;
  };
  // Each row leaves the field without a change. A commit that compared the 37 bytes that fit with
  // the 40 stored letters would see a difference and shorten the device's text.
  const Leave unchanged[] = {
      {"click in and out", [&] {
         QTest::mouseClick(Field(), Qt::LeftButton);
         QTest::mouseClick(fx.elsewhere, Qt::LeftButton);
       }},
      {"bare Return", [&] {
         QTest::mouseClick(Field(), Qt::LeftButton);
         QTest::keyClick(Field(), Qt::Key_Return);
       }},
      {"Tab", [&] {
         QTest::mouseClick(Field(), Qt::LeftButton);
         QTest::keyClick(Field(), Qt::Key_Tab);
       }},
  };
  for (const Leave& l : unchanged) {
    // This resets the stored text and the field for each row. It reaches the field only because
    // the row before ended its edit.
    fx.EchoText(kControl, longText);
    l.act();
    EXPECT_TRUE(fx.TakeQueue().isEmpty()) << l.what;
    EXPECT_EQ(Model(), longText) << l.what;
    EXPECT_EQ(Field()->text(), longText) << l.what;
  }

  // A change to such a text is sent as the 37 bytes that fit.
  QTest::mouseClick(Field(), Qt::LeftButton);
  // The click may put the caret anywhere, and moving it to the end makes Backspace remove the
  // exclamation mark.
  Field()->end(false);
  QTest::keyClick(Field(), Qt::Key_Backspace);
  QTest::keyClick(Field(), Qt::Key_Return);
  // After the Backspace 39 letters remain, and the last two of them do not fit. The stored text
  // and the field take the cut text too, so both agree with what was sent.
  const QString sent = longText.left(37);
  EXPECT_EQ(fx.TakeQueue(), QList<QByteArray>{SetStringBlock(kControl, sent.toLatin1())});
  EXPECT_EQ(Model(), sent);
  EXPECT_EQ(Field()->text(), sent);
}

TEST_F(EditTextTest, TheDisplayStateDisablesAndHidesTheWidget) {
  struct Step {
    qint64 display;
    bool enabled, visible;
  };
  // The rows depend on their order. 1 disables, 2 hides, 0 brings the widget back, and 3 keeps the
  // state before it: hidden after 2, shown and enabled after 0.
  const Step steps[] = {{1, false, true}, {2, false, false}, {3, false, false}, {0, true, true}, {3, true, true}};
  for (const Step& s : steps) {
    fx.EchoText(kControl, QStringLiteral("Studio A"), s.display);
    EXPECT_EQ(widget->ControlBox()->isEnabled(), s.enabled) << s.display;
    EXPECT_EQ(widget->isVisible(), s.visible) << s.display;
  }
}

// ---- ControlTextIndicator and ControlTextBox ------------------------------------------

TEST(ControlTextIndicator, ShowsEveryTextAtOnceAndFollowsEnabledAndDisplayState) {
  DeviceFixture fx;
  KVControl& c = fx.AddControl(4, 19, QStringLiteral("Status"));
  c.controlString = QStringLiteral("Idle");
  auto* widget = fx.Build<ControlTextIndicator>(4);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->ControlBox()->title(), QStringLiteral("Status"));
  EXPECT_TRUE(widget->ControlStringField()->isReadOnly());
  EXPECT_EQ(widget->ControlStringField()->text(), QStringLiteral("Idle"));

  const QString longText = QStringLiteral("Recording to card two of two");
  fx.EchoText(4, longText);
  EXPECT_EQ(widget->ControlStringField()->text(), longText);

  struct Step {
    bool controlEnabled;
    qint64 display;
    bool enabled, visible;
  };
  // The widget is enabled only if the control is enabled and the display state is 0, and 3 keeps
  // the earlier state. In the fourth row it therefore stays shown and is disabled by the control
  // alone.
  const Step steps[] = {{true, 1, false, true}, {true, 2, false, false}, {true, 0, true, true},
                        {false, 3, false, true}, {true, 3, true, true}};
  for (const Step& s : steps) {
    c.controlEnabled = s.controlEnabled;
    fx.EchoText(4, QStringLiteral("Busy"), s.display);
    EXPECT_EQ(widget->ControlBox()->isEnabled(), s.enabled) << s.display;
    EXPECT_EQ(widget->isVisible(), s.visible) << s.display;
  }
  QTest::keyClicks(widget->ControlStringField(), QStringLiteral("x"));
  EXPECT_TRUE(fx.TakeQueue().isEmpty());
}

TEST(ControlTextBox, ShowsTheNameOfTheCurrentValueAndIsNeverHidden) {
  DeviceFixture fx;
  KVControl& c = fx.AddControl(5, 1, QStringLiteral("Input"));
  // The tags in the third name check that it is shown letter for letter and not as formatted text.
  c.controlValueList = QStringList{"HDMI", "SDI", "<b>Analog</b>"};
  c.controlValueListCount = 3;
  c.controlValueCurrent = 1;
  auto* widget = fx.Build<ControlTextBox>(5);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->ControlBox()->title(), QStringLiteral("Input"));
  EXPECT_EQ(widget->ValueField()->text(), QStringLiteral("SDI"));
  EXPECT_TRUE(widget->ValueField()->isReadOnly());

  fx.EchoValue(5, 2);
  EXPECT_EQ(widget->ValueField()->text(), QStringLiteral("<b>Analog</b>"));
  // Valid indexes are 0 to 2. The values just outside must clear the field, not leave the last
  // name standing.
  for (int outside : {-1, 3}) {
    fx.EchoValue(5, outside);
    EXPECT_EQ(widget->ValueField()->text(), QString());
  }
  // The other text widgets hide in display state 2. This one stays visible, and only the enabled
  // flag of the echo takes effect.
  c.controlDisplay = 2;
  fx.EchoValue(5, 0, false);
  EXPECT_EQ(widget->ValueField()->text(), QStringLiteral("HDMI"));
  EXPECT_FALSE(widget->ControlBox()->isEnabled());
  EXPECT_TRUE(widget->isVisible());
}

TEST(ReadOnlyTextFields, AreInTheTabOrder) {
  struct Kind {
    const char* what;
    quint8 pui;
    // Returning the field as a plain QLineEdit lets one loop check both widget types.
    std::function<QLineEdit*(DeviceFixture&, int)> build;
  };
  const Kind kinds[] = {
      {"indicator", 19, [](DeviceFixture& fx, int n) { return fx.Build<ControlTextIndicator>(n)->ControlStringField(); }},
      {"value name", 1, [](DeviceFixture& fx, int n) { return fx.Build<ControlTextBox>(n)->ValueField(); }},
  };
  for (const Kind& k : kinds) {
    // A new fixture for each kind leaves a single control in the window, so one Tab from the other
    // widget must land in its field.
    DeviceFixture fx;
    fx.AddControl(6, k.pui, QStringLiteral("Shown"));
    QLineEdit* field = k.build(fx, 6);
    fx.elsewhere->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(fx.elsewhere, Qt::Key_Tab);
    EXPECT_TRUE(field->hasFocus()) << k.what;
  }
}

}  // namespace
