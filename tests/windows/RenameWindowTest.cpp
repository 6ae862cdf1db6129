/*
 * Checks the dialog that renames a Korvel, from typing a name to the request it sends. The
 * fixture's device has no link running, so requests stay in its message queue, where queued()
 * reads them as hex; the last test runs a whole link against an emulated device and sees the
 * answer change the name. A closed dialog is deleted later and not at once, and no event loop runs
 * here, so the tests carry out deferred deletions by hand. The application points to the newest
 * dialog only, which matters when two are open.
 */
#include <QPointer>
#include <QPushButton>

#include "EmulatorTestSupport.h"
#include "LinkDriver.h"
#include "WindowsTestSupport.h"
#include "core/MemoryBlockOperations.h"
#include "device/link/Korvel.h"
#include "widgets/KVTextField.h"
#include "windows/RenameWindow.h"

namespace {
using windowtest::WindowsTest;

// Limits for the link driver, counted in its ticks: the first for getting through discovery, the
// second for the answer to a rename.
constexpr int kDiscoveryTicks = 30000;
constexpr int kAnswerTicks = 3000;

class RenameWindowTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    kv = std::make_shared<Korvel>();
    kv->name = QStringLiteral("Studio A");
  }
  void TearDown() override {
    // Dialogs a test has closed are deleted here, before the application's pointer is cleared and
    // the base fixture goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    theApp()->renameWin = nullptr;
    WindowsTest::TearDown();
  }
  // The application's pointer is read right after opening, when it holds the new dialog. The
  // dialog deletes itself after closing, so a test that looks at it past that point needs a
  // QPointer.
  RenameWindow* open() {
    kv->OpenRenameWindow();
    RenameWindow* dialog = theApp()->renameWin;
    windowtest::activate(dialog);
    return dialog;
  }
  // The blocks the device was sent, in hex.
  QStringList queued() {
    QStringList blocks;
    for (const QByteArray& block : kv->messageQueue)
      blocks.append(MemoryBlockOperations::MemoryBlockAsHexString(block));
    return blocks;
  }
  // Closing only schedules the deletion. Once the pending deletions have run, the guarded pointer
  // is null if the dialog was really given up.
  static bool gone(const QPointer<RenameWindow>& dialog) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !dialog;
  }

  std::shared_ptr<Korvel> kv;
};

TEST_F(RenameWindowTest, ControlsAsLaidOut) {
  RenameWindow w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Rename Korvel"));
  EXPECT_EQ(w.size(), QSize(279, 86));
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  windowtest::expectLayout(
      {
          {"NameField", w.NameField, {75, 14, 184, 22}, ""},
          {"NameLabelText", w.NameLabelText, {20, 14, 43, 20}, "Name"},
          {"RenameButton", w.RenameButton, {184, 46, 75, 20}, "Rename"},
          {"CancelButton", w.CancelButton, {97, 46, 75, 20}, "Cancel"},
      },
      &w);
  EXPECT_EQ(w.NameField->TypingLimit(), 19);
  EXPECT_FALSE(w.NameField->isReadOnly());
  EXPECT_EQ(w.NameField->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(w.RenameButton->isDefault());
  // The alignment also carries vertical flags, which the mask removes before comparing.
  EXPECT_EQ(w.NameLabelText->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(RenameWindowTest, OpensWithTheNameSelectedAndTypingReplacesIt) {
  RenameWindow* dialog = open();
  EXPECT_EQ(dialog->Owner, kv);
  EXPECT_EQ(dialog->NameField->text(), QStringLiteral("Studio A"));
  EXPECT_EQ(dialog->NameField->selectedText(), QStringLiteral("Studio A"));
  EXPECT_TRUE(dialog->NameField->hasFocus());
  QTest::keyClicks(dialog->NameField, QStringLiteral("Booth"));
  EXPECT_EQ(dialog->NameField->text(), QStringLiteral("Booth"));
}

TEST_F(RenameWindowTest, TheFieldTakesNineteenCharacters) {
  RenameWindow* dialog = open();
  // The old name is selected, so the first letter replaces it and the limit counts from an empty
  // field: of 26 letters A to S, the first 19, remain.
  QTest::keyClicks(dialog->NameField, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_EQ(dialog->NameField->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRS"));
}

TEST_F(RenameWindowTest, ALongerCurrentNameShowsWholeAndCanBeShortened) {
  kv->name = QStringLiteral("Main Hall Left Projector 2");  // 26 characters
  RenameWindow* dialog = open();
  EXPECT_EQ(dialog->NameField->text(), kv->name);
  // Moves the cursor to the end and drops the selection; otherwise Backspace would delete the
  // whole name.
  dialog->NameField->end(false);
  QTest::keyClick(dialog->NameField, Qt::Key_Backspace);
  EXPECT_EQ(dialog->NameField->text(), QStringLiteral("Main Hall Left Projector "));
  // After one deletion 25 characters remain, still above the limit of 19, so nothing can be added.
  QTest::keyClicks(dialog->NameField, QStringLiteral("XY"));
  EXPECT_EQ(dialog->NameField->text(), QStringLiteral("Main Hall Left Projector ")) << "no longer than it was";
}

TEST_F(RenameWindowTest, TypedNamesGoOutOneByteACharacterAndFitTheRequest) {
  struct Case {
    const char* name;
    QChar typed;
    QString kept;       // what the field holds after 25 of them
    QString block;      // the rename request, in hex
  };
  // A request is the byte 09, one byte for each character and a closing 00. Nineteen times "a"
  // gives 09, nineteen times 61, then 00. The character in the last row has no single-byte form,
  // so it is refused without replacing the selected name, and the request carries "Studio A"
  // unchanged.
  const Case cases[] = {
      {"plain letters", QChar(u'a'), QString(19, u'a'), "09" + QString("61").repeated(19) + "00"},
      {"accented letters, one byte each", QChar(0x00E9), QString(19, QChar(0x00E9)),
       "09" + QString("E9").repeated(19) + "00"},
      {"no single byte: refused, the name stays", QChar(0x20AC), "Studio A", "0953747564696F204100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same device serves all rows, so the previous row's request has to go first.
    kv->messageQueue.clear();
    RenameWindow* dialog = open();
    // Typed one character at a time, as a keyboard delivers them.
    for (int i = 0; i < 25; ++i)
      QTest::sendKeyEvent(QTest::Click, dialog->NameField, Qt::Key_unknown, QString(c.typed), Qt::NoModifier);
    EXPECT_EQ(dialog->NameField->text(), c.kept);
    // The converted block ends in a zero byte, which does not count towards the name's length.
    EXPECT_LE(MemoryBlockOperations::StringToCStringAsMemoryBlock(dialog->NameField->text()).size() - 1,
              Korvel::kMaxNameBytes);
    dialog->RenameButton->click();
    EXPECT_EQ(queued(), QStringList{c.block});
  }
}

TEST_F(RenameWindowTest, ReturnRenamesAndClosesTheDialog) {
  RenameWindow* dialog = open();
  QPointer<RenameWindow> watch(dialog);
  QTest::keyClicks(dialog->NameField, QStringLiteral("Booth"));
  QTest::keyClick(dialog->NameField, Qt::Key_Return);
  EXPECT_EQ(queued(), QStringList{QStringLiteral("09426F6F746800")});
  // The request is out and the device waits for an answer; its name may change only when that
  // answer comes.
  EXPECT_EQ(kv->commControlState, Korvel::kStateWaitRenameHeader);
  EXPECT_EQ(kv->name, QStringLiteral("Studio A")) << "the device's answer renames it";
  EXPECT_EQ(theApp()->renameWin, nullptr);
  EXPECT_TRUE(gone(watch));
}

TEST_F(RenameWindowTest, AnEmptyNameIsSentAsWell) {
  RenameWindow* dialog = open();
  // The whole name is selected, so one Delete empties the field, and the request is just 09 and
  // the closing 00.
  QTest::keyClick(dialog->NameField, Qt::Key_Delete);
  dialog->RenameButton->click();
  EXPECT_EQ(queued(), QStringList{QStringLiteral("0900")});
}

TEST_F(RenameWindowTest, EscapeCancelAndTheCloseBoxSendNothing) {
  const std::function<void(RenameWindow*)> ways[] = {
      [](RenameWindow* d) { QTest::keyClick(d->NameField, Qt::Key_Escape); },
      [](RenameWindow* d) { d->CancelButton->click(); },
      [](RenameWindow* d) { d->close(); },
  };
  for (const auto& closeIt : ways) {
    QPointer<RenameWindow> dialog(open());
    // Changing the text first makes sure that the edited name is what gets dropped.
    QTest::keyClicks(dialog->NameField, QStringLiteral("Other"));
    closeIt(dialog);
    // The queue is not cleared between rounds, so a request sent by any of the three ways would
    // show up here.
    EXPECT_TRUE(queued().isEmpty());
    EXPECT_EQ(theApp()->renameWin, nullptr);
    EXPECT_TRUE(gone(dialog));
  }
}

TEST_F(RenameWindowTest, EachDialogClosesItselfAndOnlyTheNewestIsTheApplications) {
  QPointer<RenameWindow> older(open());
  QPointer<RenameWindow> newer(open());
  ASSERT_NE(older, newer);
  EXPECT_TRUE(older->isVisible()) << "a newer dialog leaves the older one open";
  QTest::keyClicks(older->NameField, QStringLiteral("First"));
  older->RenameButton->click();
  EXPECT_TRUE(gone(older));
  EXPECT_TRUE(newer->isVisible());
  // The older dialog's closing must not clear a pointer that belongs to the newer one; only the
  // newer one's own closing does that below.
  EXPECT_EQ(theApp()->renameWin, newer.data());
  EXPECT_EQ(queued(), QStringList{QStringLiteral("09466972737400")});
  newer->CancelButton->click();
  EXPECT_EQ(theApp()->renameWin, nullptr);
}

// Uses the base fixture because the device here comes from the link driver, already connected to
// an emulated one.
TEST_F(WindowsTest, ARenameReachesTheDeviceAndItsAnswerRenamesTheDevice) {
  linktest::LinkDriver link(emulator::testing::twoMenuDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  ASSERT_EQ(link.kv->name, QStringLiteral("Unit A"));
  link.kv->OpenRenameWindow();
  RenameWindow* dialog = theApp()->renameWin;
  windowtest::activate(dialog);
  // Taken before typing, so that frames from discovery are left out of the search below.
  const emulator::Time from = link.tick;
  QTest::keyClicks(dialog->NameField, QStringLiteral("Booth 9"));
  QTest::keyClick(dialog->NameField, Qt::Key_Return);
  ASSERT_TRUE(link.runUntil([&] { return link.kv->name == QStringLiteral("Booth 9"); }, kAnswerTicks));
  // Both ends are checked: the application's object has taken the new name and so has the emulated
  // device.
  EXPECT_EQ(link.device.name(), "Booth 9");
  const emulator::Bytes request = linktest::framed({9, 'B', 'o', 'o', 't', 'h', ' ', '9', 0});
  bool sent = false;
  // Other traffic may be sent in the same stretch, so the request is looked for among all frames
  // since then.
  for (const auto& f : link.sentSince(from)) sent = sent || f.frame == request;
  EXPECT_TRUE(sent);
  // The rename fixture's TearDown() does not run for this test, so the closed dialog's deletion is
  // carried out here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
