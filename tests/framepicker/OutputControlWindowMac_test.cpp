/*
 * Drives Framepicker's control window through its widgets and checks the layout, the lights and
 * aspect buttons set from the App object, the preferences and the frames that clicks send. All
 * tests share the one App from theApp(), which FramepickerState resets around each test. The basic
 * fixture works without a connection; the link fixture brings up KorvelPeer first, so a mouse
 * press passes through the window and KorvelIPC and arrives as bytes to compare. Preferences must
 * be set before a window is made, because its lock box takes its state from them at that point.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "KorvelPeer.h"
#include "core/PrefManager.h"
#include "platform/MsTimer.h"
#include "platform/Screens.h"

namespace {
// Holds "locked", "unlocked" or, while nothing was chosen, "null"; the window's lock box and the
// overlay both depend on it.
const QString kLockPref = QStringLiteral("selectFrameLock");

// The state member builds a control window while the fixture is constructed, which is before SetUp
// resets the preferences. A test that depends on them, or on the fake clock, therefore takes its
// window from freshWindow().
class ControlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrefManager::InitPrefs(App::kPreferenceFile);
    PrefManager::SetPref(kLockPref, QStringLiteral("null"));
    // With "null" in these the window counts as having no saved frame, so it opens at its default
    // place, and the closing test can tell that something was written.
    for (const char* suffix : {"-win-top", "-win-left", "-win-screen"})
      PrefManager::SetPref(QStringLiteral("Framepicker") + QLatin1String(suffix), QStringLiteral("null"));
  }
  void TearDown() override { Screens::setFake(std::nullopt); }
  // A window made now, so its register timer runs on the test's clock.
  OutputControlWindowMac* freshWindow() {
    // The App's pointer is the owner: FramepickerState's destructor deletes whatever window it
    // holds, so the old one must be deleted here and the new one stored there.
    delete app->outputControlWin;
    auto* window = new OutputControlWindowMac();
    app->outputControlWin = window;
    return window;
  }

  App* app = theApp();
  // Declared before state and so destroyed after it: the window that state deletes may still have
  // a register timer on this clock.
  FakeClock clock;
  FramepickerState state;
};

TEST_F(ControlWindowTest, TheLayoutHasItsControlsWhereTheyBelong) {
  OutputControlWindowMac* window = freshWindow();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Framepicker"));
  EXPECT_EQ(window->size(), QSize(724, 62));
  EXPECT_EQ(window->minimumSize(), QSize(724, 62));
  EXPECT_EQ(window->maximumSize(), QSize(724, 62));
  EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window->isVisible());
  struct Case {
    QWidget* control;
    QRect frame;
    QString text;
  };
  // A control inside another widget has a position relative to that parent, so each frame is
  // mapped to the window before the comparison.
  const auto mapped = [window](QWidget* control) { return QRect(control->mapTo(window, QPoint(0, 0)), control->size()); };
  const Case cases[] = {
      {window->AspectGroup, QRect(105, 18, 178, 30), QString()},
      {window->AspectButton[0], QRect(113, 24, 43, 18), QStringLiteral("4:3")},
      {window->AspectButton[1], QRect(160, 24, 64, 18), QStringLiteral("Manual")},
      {window->AspectButton[2], QRect(228, 24, 48, 18), QStringLiteral("16:9")},
      {window->FullScreenButton, QRect(631, 6, 78, 18), QStringLiteral("Full Screen")},
      {window->OptionsButton, QRect(631, 32, 78, 18), QStringLiteral("Options")},
      {window->presetButtons[0], QRect(296, 18, 33, 30), QStringLiteral("1")},
      {window->presetButtons[7], QRect(586, 18, 33, 30), QStringLiteral("8")},
      {window->presetIndicators[0], QRect(300, 52, 25, 6), QString()},
      {window->presetIndicators[7], QRect(590, 52, 25, 6), QString()},
      {window->StaticText1, QRect(296, -2, 132, 20), QStringLiteral("Memory Registers")},
      {window->StaticText2, QRect(105, -2, 100, 20), QStringLiteral("Aspect Ratio")},
      {window->StaticText3, QRect(487, -2, 132, 20), QStringLiteral("Hold to Set")},
      {window->LockControl, QRect(7, 24, 90, 18), QStringLiteral("Ignore Clicks")},
      {window->bvLabel, QRect(7, 45, 100, 20), QStringLiteral("v849")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mapped(c.control), c.frame) << c.text.toStdString();
    // Buttons and labels have their text compared; for the group box and the indicators, which are
    // neither, the empty text in the table is not looked at.
    if (auto* button = qobject_cast<QAbstractButton*>(c.control)) {
      EXPECT_EQ(button->text(), c.text);
    }
    if (auto* label = qobject_cast<QLabel*>(c.control)) {
      EXPECT_EQ(label->text(), c.text);
    }
  }
  for (PresetButton* button : window->presetButtons) EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(window->presetButtons[3]->font().bold());
  EXPECT_EQ(window->presetButtons[3]->font().pixelSize(), 12);
  EXPECT_EQ(window->bvLabel->font().pixelSize(), 9);
  EXPECT_TRUE(window->StaticText3->alignment() & Qt::AlignRight);
  EXPECT_FALSE(window->LockControl->isChecked());
}

TEST_F(ControlWindowTest, BeforeTheFirstStatusNothingIsSelectedAndTheBarsAreGrey) {
  OutputControlWindowMac* window = freshWindow();
  for (QRadioButton* button : window->AspectButton) EXPECT_FALSE(button->isChecked());
  for (PresetIndicator* bar : window->presetIndicators) EXPECT_EQ(bar->fillColor(), PresetIndicator::kUnlit);
}

TEST_F(ControlWindowTest, TheLockBoxFollowsOnlyTheWordLocked) {
  // Case does not matter but the whole word does: "LOCKED" ticks the box, while "locked " with its
  // trailing space leaves it clear.
  const std::pair<const char*, bool> cases[] = {
      {"locked", true}, {"LOCKED", true}, {"unlocked", false}, {"null", false}, {"locked ", false}};
  for (const auto& [value, on] : cases) {
    PrefManager::SetPref(kLockPref, QString::fromLatin1(value));
    EXPECT_EQ(freshWindow()->LockControl->isChecked(), on) << value;
  }
}

TEST_F(ControlWindowTest, UpdateControlsShowsTheAspectAndTheRegisterMask) {
  OutputControlWindowMac* window = freshWindow();
  struct Case {
    const char* mask;
    std::vector<int> lit;
  };
  // The mask is two bytes, and the bars follow the bits of the second, lowest bit first: A5 is
  // 1010 0101, which lights bars 0, 2, 5 and 7. FF in the first byte lights none.
  const Case cases[] = {{"0001", {0}}, {"0080", {7}}, {"FF00", {}}, {"00A5", {0, 2, 5, 7}}};
  for (const Case& c : cases) {
    app->activeRegister = QByteArray::fromHex(c.mask);
    window->UpdateControls();
    for (int i = 0; i < OutputControlWindowMac::kRegisters; ++i) {
      const bool lit = std::find(c.lit.begin(), c.lit.end(), i) != c.lit.end();
      EXPECT_EQ(window->presetIndicators[i]->fillColor(), lit ? PresetIndicator::kLit : PresetIndicator::kUnlit)
          << c.mask << " bar " << i;
    }
  }
  // The order matters: ending with 1 leaves the Manual button checked, and the unknown code below
  // must leave it so.
  for (const qint64 aspect : {0, 2, 1}) {
    app->aspect = aspect;
    window->UpdateControls();
    EXPECT_TRUE(window->AspectButton[aspect]->isChecked());
  }
  // A code that names no button changes nothing and does not fail.
  app->aspect = 0xFE;
  window->UpdateControls();
  EXPECT_TRUE(window->AspectButton[1]->isChecked());
}

TEST_F(ControlWindowTest, WithNoSavedFrameTheWindowOpensInFromTheBottomRight) {
  Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)}});
  OutputControlWindowMac* window = freshWindow();
  // The offset is 100 pixels from the right and bottom edges, which puts the corner at (1096,
  // 918).
  EXPECT_EQ(window->pos(), QPoint(1920 - 724 - 100, 1080 - 62 - 100));
}

TEST_F(ControlWindowTest, ClosingSavesTheFrameAndEndsTheProgram) {
  OutputControlWindowMac* window = freshWindow();
  window->show();
  window->close();
  EXPECT_TRUE(app->quitRequested);
  EXPECT_EQ(app->quitExitCode, 0);
  EXPECT_NE(PrefManager::GetPref(QStringLiteral("Framepicker-win-top")), QStringLiteral("null"));
  EXPECT_NE(PrefManager::GetPref(QStringLiteral("Framepicker-win-screen")), QStringLiteral("null"));
}

// The buttons' frames reach Korvel Control.
class ControlWindowLinkTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    ControlWindowTest::SetUp();
    // The link must be up before a test clicks, or there would be no connection to read the frames
    // from.
    ASSERT_TRUE(peer.start());
    window = freshWindow();
    window->show();
  }
  KorvelPeer peer;
  OutputControlWindowMac* window = nullptr;
};

TEST_F(ControlWindowLinkTest, AspectFullScreenAndOptionsSendTheirFrames) {
  app->cropLeft = 100;
  app->cropRight = 1819;
  app->cropTop = 50;
  app->cropBottom = 1029;
  QTest::mouseClick(window->AspectButton[2], Qt::LeftButton);
  EXPECT_EQ(app->aspect, 2);
  // The first byte is the length, 14. The edges follow as two bytes each, high byte first, in the
  // order left, right, top, bottom: 1819 is 07 1B and 1029 is 04 05. Then come the aspect, 02, and
  // a last byte that brings the sum of all bytes to a multiple of 256: the others add up to 211,
  // and 2D is 45.
  EXPECT_EQ(peer.read(14).toHex(' '), hexBytes("0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D").toHex(' '));
  QTest::mouseClick(window->FullScreenButton, Qt::LeftButton);
  EXPECT_EQ(peer.read(5).toHex(' '), hexBytes("05 01 01 03 F6").toHex(' '));
  QTest::mouseClick(window->OptionsButton, Qt::LeftButton);
  EXPECT_EQ(peer.read(5).toHex(' '), hexBytes("05 01 01 F5 04").toHex(' '));
}

TEST_F(ControlWindowLinkTest, AClickOnARegisterRecallsItAndHidesTheOverlay) {
  app->InitMyFramepicker();
  app->myFramepicker->UpdateShow();
  QTest::mousePress(window->presetButtons[2], Qt::LeftButton);
  EXPECT_TRUE(window->presetButtons[2]->isDown());
  // One millisecond short of the hold time, so the release still counts as a click and recalls the
  // register instead of storing it.
  clock.advance(999);
  QTest::mouseRelease(window->presetButtons[2], Qt::LeftButton);
  EXPECT_FALSE(window->presetButtons[2]->isDown());
  // Registers are numbered from 1 in the frame, so the button at index 2 sends 03; 05 before it
  // asks for a recall, where a store has 04.
  EXPECT_EQ(peer.read(6).toHex(' '), hexBytes("06 01 01 05 03 F0").toHex(' '));
  EXPECT_FALSE(app->myFramepicker->Visible());
  EXPECT_EQ(KorvelIPC::listenStatus, 1);
  EXPECT_EQ(KorvelIPC::msgRepeatCount, 0);
  clock.advance(2000);
  EXPECT_TRUE(peer.readAllAfter(100).isEmpty()) << "the released button's timer never fires";
}

TEST_F(ControlWindowLinkTest, HoldingARegisterForASecondStoresIt) {
  QTest::mousePress(window->presetButtons[1], Qt::LeftButton);
  // At exactly 1000 ms the store goes out while the button is still down, without waiting for the
  // release.
  clock.advance(1000);
  EXPECT_EQ(peer.read(6).toHex(' '), hexBytes("06 01 01 04 02 F2").toHex(' '));
  QTest::mouseRelease(window->presetButtons[1], Qt::LeftButton);
  EXPECT_TRUE(peer.readAllAfter(100).isEmpty()) << "the release after a store sends nothing";
  EXPECT_EQ(KorvelIPC::listenStatus, 0);
}

TEST_F(ControlWindowLinkTest, IgnoreClicksWithoutAnOverlayChangesNothing) {
  // With no overlay to lock, the click must not reach the preference: "null" stays, and neither
  // "locked" nor "unlocked" is written.
  QTest::mouseClick(window->LockControl, Qt::LeftButton);
  EXPECT_EQ(PrefManager::GetPref(kLockPref), QStringLiteral("null"));
}

TEST_F(ControlWindowLinkTest, IgnoreClicksLocksTheOverlayAndUnlockingReplacesIt) {
  app->InitMyFramepicker();
  // Locking changes this overlay in place, whereas unlocking puts another object in its place, so
  // a pointer kept across an unlock must be read again from the App.
  Framepicker* first = app->myFramepicker;
  QTest::mouseClick(window->LockControl, Qt::LeftButton);
  EXPECT_EQ(PrefManager::GetPref(kLockPref), QStringLiteral("locked"));
  EXPECT_TRUE(first->IgnoreMouseClicks());
  EXPECT_DOUBLE_EQ(first->Alpha(), 0.3);
  QTest::mouseClick(window->LockControl, Qt::LeftButton);
  EXPECT_EQ(PrefManager::GetPref(kLockPref), QStringLiteral("unlocked"));
  ASSERT_TRUE(app->myFramepicker);
  EXPECT_NE(app->myFramepicker.data(), first);
  EXPECT_FALSE(app->myFramepicker->IgnoreMouseClicks());
  EXPECT_TRUE(app->myFramepicker->Visible());
}

}  // namespace
