/*
 * Checks the building blocks of the device widgets on plain windows, without a device link: a
 * painted toggle button, a slider, a page and a text field. Painting is judged by grabbing the
 * button into an image and sampling pixels, and focus handling by the list of callbacks the text
 * field raised. The fixtures show their window before they activate it, and the text field tests
 * then start from a second field that holds the focus. The tests change state that belongs to the
 * whole process (the active window, the faked input, the application palette), so what is faked or
 * recoloured is put back at the end.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>

#include "WidgetTestSupport.h"
#include "widgets/KVTextField.h"
#include "widgets/MenuContent.h"
#include "widgets/ToggleButton.h"
#include "widgets/kvSlider.h"

namespace {

// ---- ToggleButton ----------------------------------------------------------

class ToggleButtonTest : public ::testing::Test {
 protected:
  // The window owns the button as its child and deletes it, so the plain pointer needs no cleanup.
  QWidget window;
  ToggleButton* button = nullptr;

  void SetUp() override {
    widgettest::ResetInput();
    window.resize(100, 60);
    button = new ToggleButton(&window);
    // At 40 by 20 the button's pixels run from (0, 0) to (39, 19), and (20, 10) lies well inside
    // the fill.
    button->setGeometry(10, 10, 40, 20);
    window.show();
    QApplication::setActiveWindow(&window);
  }
  void TearDown() override { InputState::clearFake(); }

  // Puts the application in front or behind without another window: the test window stays Qt's
  // active one, so only the faked state can change what the button reports.
  static void SetFrontmost(bool front) {
    InputState::Fake fake;
    fake.mouseDown = false;
    fake.frontmost = front;
    InputState::setFake(fake);
  }
  // The grab renders at once, so no event loop has to run after a state change. Sampled points
  // match widget coordinates at a device pixel ratio of 1.
  QImage Paint() { return button->grab().toImage(); }
};

TEST_F(ToggleButtonTest, PaintsFillAndBevelByState) {
  ASSERT_TRUE(button->WindowIsActive());
  QImage off = Paint();
  EXPECT_EQ(off.pixelColor(20, 10).rgb(), QColor(0x66, 0x66, 0x66).rgb());
  for (QPoint corner : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 19), QPoint(39, 19), QPoint(20, 19), QPoint(39, 10)})
    EXPECT_EQ(off.pixelColor(corner).rgb(), QColor(Qt::black).rgb()) << corner.x() << "," << corner.y();
  button->SetValue(true);
  EXPECT_EQ(Paint().pixelColor(20, 10).rgb(), QColor(Qt::black).rgb());
  // The corners belong to the top and left lines, except bottom-right.
  button->TopLeftColor = QColor(Qt::white);
  // In the on state the fill and the default bevel are both black, so the two bevel lines get
  // colours of their own to tell which one owns a corner.
  button->BottomRightColor = QColor(Qt::red);
  const QImage bevel = Paint();
  EXPECT_EQ(bevel.pixelColor(39, 0).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(bevel.pixelColor(0, 19).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(bevel.pixelColor(39, 19).rgb(), QColor(Qt::red).rgb());
}

TEST_F(ToggleButtonTest, IsPalerWhileTheApplicationIsNotInFront) {
  // Pure green has saturation 1, value 1 and hue 120, so each part can be checked apart: only the
  // saturation drops, to 0.4, which is about (153, 255, 153). The tolerance of 0.01 allows for
  // rounding to 8 bits.
  button->InactiveColor = QColor(0, 255, 0);
  SetFrontmost(false);
  EXPECT_FALSE(button->WindowIsActive());
  const QColor pale = Paint().pixelColor(20, 10);
  EXPECT_NEAR(pale.hsvSaturationF(), 0.4, 0.01);
  EXPECT_NEAR(pale.valueF(), 1.0, 0.01);
  EXPECT_EQ(pale.hsvHue(), 120);
  // A grey looks the same either way.
  button->InactiveColor = QColor(0x66, 0x66, 0x66);
  // Grey has no saturation to reduce.
  EXPECT_EQ(Paint().pixelColor(20, 10).rgb(), QColor(0x66, 0x66, 0x66).rgb());
}

TEST_F(ToggleButtonTest, AClickFlipsTheStateBeforeAction) {
  std::vector<bool> seen;
  // The handler reads the value inside the signal, so it records whether the flip came first. A
  // flip after the signal would record true for the first click.
  QObject::connect(button, &ToggleButton::Action, [&] { seen.push_back(button->Value()); });
  // Setting the value from code raises no Action. Otherwise a handler that sends on Action would
  // answer each update from the device.
  button->SetValue(true);
  EXPECT_TRUE(seen.empty());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(seen, std::vector<bool>{false});
  // Released outside the button: still a flip.
  QTest::mousePress(button, Qt::LeftButton);
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(ToggleButtonTest, AnEmptyCaptionDrawsOnlyFillAndBevel) {
  const QImage plain = Paint();
  button->Text = QStringLiteral("A");
  const QImage captioned = Paint();
  EXPECT_NE(plain, captioned);
  // Taking the text away must bring back the same image, pixel for pixel, with nothing left of the
  // caption.
  button->Text.clear();
  EXPECT_EQ(Paint(), plain);
}

// ---- kvSlider and MenuContent -------------------------------------------------

TEST(kvSlider, StandsVerticallyOnlyWhenPlacedTallerThanWide) {
  struct Case {
    QSize size;
    Qt::Orientation orientation;
  };
  // The square is the tie, and it goes to horizontal.
  for (const Case& c : {Case{{20, 120}, Qt::Vertical}, Case{{40, 40}, Qt::Horizontal}, Case{{120, 20}, Qt::Horizontal}}) {
    QWidget window;
    auto* slider = new kvSlider(&window);
    // The size has to be set before the window is shown, as the orientation is settled by then.
    slider->resize(c.size);
    window.show();
    EXPECT_EQ(slider->orientation(), c.orientation) << c.size.width() << "x" << c.size.height();
    // Decided once: a later size does not turn it.
    slider->resize(c.size.transposed());
    // Transposing turns 20 by 120 into 120 by 20, and hiding and showing gives the slider a second
    // chance to decide. The square stays as it is and tests the second showing alone.
    slider->hide();
    slider->show();
    EXPECT_EQ(slider->orientation(), c.orientation);
  }
}

TEST(kvSlider, PassesValuesThroughUnchangedAndIgnoresTheWheel) {
  kvSlider slider;
  EXPECT_FALSE(slider.userInput);
  slider.SetMinMax(-100, 100);
  slider.SetActualValue(50);
  EXPECT_EQ(slider.ActualValue(), 50);
  EXPECT_EQ(slider.value(), 50);
  EXPECT_EQ(slider.minimum(), -100);
  EXPECT_EQ(slider.maximum(), 100);
  // An angle of 360 is three notches of 120, enough to move a plain QSlider. It is sent directly,
  // so the slider need not be shown or lie under the pointer.
  QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&slider, &wheel);
  EXPECT_EQ(slider.ActualValue(), 50);
  EXPECT_FALSE(slider.userInput);
}

TEST(MenuContent, ItsGuideIsNeverShownAndTakesNoClicks) {
  QWidget window;
  auto* page = new MenuContent(&window);
  auto* widget = new QWidget(page);
  widget->setGeometry(0, 0, 100, 100);
  // Before this no child counts as visible, so the check on the guide would pass for the wrong
  // reason.
  window.show();
  EXPECT_EQ(page->size(), QSize(510, 415));
  EXPECT_FALSE(page->AlignmentRect->isVisible());
  EXPECT_TRUE(page->AlignmentRect->testAttribute(Qt::WA_TransparentForMouseEvents));
  // The page covers this point with both children. childAt passes over hidden and
  // mouse-transparent ones, so the guide does not hide the widget from a click.
  EXPECT_EQ(page->childAt(50, 50), widget);
}

// ---- KVTextField -----------------------------------------------------------

class TextFieldTest : public ::testing::Test {
 protected:
  QWidget window;
  KVTextField* field = nullptr;
  QLineEdit* other = nullptr;
  QStringList events;

  void SetUp() override {
    field = new KVTextField(&window);
    field->setGeometry(0, 0, 150, 22);
    other = new QLineEdit(&window);
    other->setGeometry(0, 30, 150, 22);
    field->GotFocus = [this] { events << "got"; };
    field->LostFocus = [this] { events << "lost"; };
    field->FocusWithdrawn = [this] { events << "withdrawn"; };
    window.show();
    // Focus events reach a field only in the active window, so this must come after the window is
    // shown and before any test sets the focus.
    QApplication::setActiveWindow(&window);
    // Activation hands the focus to the first field; start from the other.
    other->setFocus(Qt::TabFocusReason);
    events.clear();
  }
};

TEST_F(TextFieldTest, WindowActivationIsNotTheUserLeavingTheField) {
  field->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(events, QStringList{"got"});
  // Activating another window takes the keyboard focus from the field with a window reason, and
  // coming back returns it. Neither may count as leaving, or switching programs would end an
  // entry. The Tab afterwards shows that a real exit is still reported.
  QWidget elsewhere;
  elsewhere.show();
  QApplication::setActiveWindow(&elsewhere);
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(events, QStringList{"got"});
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(events, (QStringList{"got", "lost"}));
}

TEST_F(TextFieldTest, ClearingFocusQuietlyRaisesNoLostFocus) {
  field->setFocus(Qt::MouseFocusReason);
  // Neither LostFocus nor FocusWithdrawn is raised, so code can drop the focus without setting off
  // the handling of an entry.
  field->ClearFocusQuietly();
  EXPECT_FALSE(field->hasFocus());
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(events, QStringList{"got"});
}

TEST_F(TextFieldTest, FocusTakenByDisablingOrHidingIsWithdrawnNotLost) {
  const std::pair<const char*, std::function<void(KVTextField*)>> ways[] = {
      {"field disabled", [](KVTextField* f) { f->setEnabled(false); }},
      {"field hidden", [](KVTextField* f) { f->hide(); }},
  };
  for (const auto& [name, withdraw] : ways) {
    // A disabled or hidden field cannot take the focus, so the previous way is undone first. The
    // list is cleared after focusing to drop the "got".
    field->setEnabled(true);
    field->show();
    field->setFocus(Qt::MouseFocusReason);
    events.clear();
    withdraw(field);
    EXPECT_FALSE(field->hasFocus()) << name;
    EXPECT_EQ(events, QStringList{"withdrawn"}) << name;
  }
}

TEST_F(TextFieldTest, TheTypingLimitLeavesProgramTextsWhole) {
  // QLineEdit's own maximum length would cut the device's text to 19 characters. The limit here
  // holds for typing alone.
  field->SetTypingLimit(19);
  const QString device = QStringLiteral("A device text of 32 characters!!");
  field->SetShownText(device);
  EXPECT_EQ(field->text(), device);
  field->setFocus(Qt::MouseFocusReason);
  // Puts the cursor at the end with nothing selected, as typing over a selection would replace the
  // text.
  field->end(false);
  QTest::keyClicks(field, QStringLiteral("xyz"));
  EXPECT_EQ(field->text(), device);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, Qt::Key_Backspace);
  // Shorter, but still over the limit: nothing may be added.
  QTest::keyClicks(field, QStringLiteral("ab"));
  EXPECT_EQ(field->text(), device.left(30));

  field->SetShownText(QString());
  // 23 keys are typed: the ten digits and "a" to "i" fill the 19 places, and "j" to "m" are
  // dropped.
  QTest::keyClicks(field, QStringLiteral("0123456789abcdefghijklm"));
  EXPECT_EQ(field->text(), QStringLiteral("0123456789abcdefghi"));
  // Typing in the middle of a full field inserts nothing.
  field->setCursorPosition(5);
  QTest::keyClicks(field, QStringLiteral("Z"));
  EXPECT_EQ(field->text(), QStringLiteral("0123456789abcdefghi"));
  EXPECT_EQ(field->cursorPosition(), 5);
}

// What each field used to do for itself: its own palette, two colours set.
void ColourOwnPalette(QLineEdit& field) {
  // Setting a colour also marks its role as the field's own in the resolve mask. The other roles
  // stay unmarked and go on following the application.
  QPalette colours = field.palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  field.setPalette(colours);
}

TEST_F(TextFieldTest, BlackOnWhiteGivesEveryFieldTheColoursItsOwnPaletteWould) {
  const QPalette saved = QApplication::palette();
  QPalette dark = saved;
  // These are roles the fields do not set themselves, so they show whether a shared palette still
  // carries the earlier theme.
  dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::Highlight, QColor(0x80, 0x10, 0x10));
  // Fields coloured before and after a change of theme, the colours shared
  // since before it: the old theme must not come along with them.
  for (const QPalette& theme : {saved, dark, saved}) {
    QApplication::setPalette(theme);
    // New fields are made in every round and end with it, so they take up the theme set just
    // above.
    QLineEdit own(&window);
    QLineEdit shared(&window);
    ColourOwnPalette(own);
    ShowBlackOnWhite(shared);
    EXPECT_EQ(shared.palette(), own.palette());
    // Equal colours are not enough: the mask decides which roles a later change of theme may
    // replace.
    EXPECT_EQ(shared.palette().resolveMask(), own.palette().resolveMask());
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      EXPECT_EQ(shared.palette().color(group, QPalette::Base), QColor(Qt::white));
      EXPECT_EQ(shared.palette().color(group, QPalette::Text), QColor(Qt::black));
    }
  }
  // The palette belongs to the whole application. The checks above do not abort the test on
  // failure, so this line is reached even then.
  QApplication::setPalette(saved);
}

}  // namespace
