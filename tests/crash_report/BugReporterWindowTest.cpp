/*
 * Checks the report window as a user meets it: its initial contents, the button that changes
 * between sending and saving, the keys that close or submit it, and its layout at two widths. The
 * button's caption and its action depend on the same two facts, HaveInternet and the Alt key, so
 * both are tested with the same faked keyboard state. Scripted dialogs reveal which way a press
 * went, since saving opens a file dialog first and sending opens none.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "platform/HttpsTransfer.h"

#include "app/App.h"
#include "crash_report/BugReporter.h"
#include "crash_report/BugReporterConfiguration.h"
#include "platform/Dialogs.h"
#include "platform/InputState.h"
#include "platform/SystemFacts.h"

namespace {
// Replaces the real keyboard state until clearFake is called, which the fixture does after each
// test.
void holdAlt(bool down) {
  InputState::Fake fake;
  fake.alt = down;
  InputState::setFake(fake);
}

ScriptedDialogs& dialogs() { return static_cast<ScriptedDialogs&>(Dialogs::instance()); }

class ReportWindowTest : public ::testing::Test {
 protected:
  // The dialog instance is shared, so records and queued answers of earlier tests have to go
  // before any are counted.
  void SetUp() override {
    dialogs().records.clear();
    dialogs().answers.clear();
  }
  void TearDown() override { InputState::clearFake(); }
  BugReporter window;
};

TEST_F(ReportWindowTest, ANewWindowIsPreparedAsTheReportNeedsIt) {
  // The classification list starts out empty; this call adds the rows that are checked below.
  window.SetClassificationBugReport();
  EXPECT_EQ(window.windowTitle(), "Korvel Control Bug Reporter");
  EXPECT_EQ(window.iComputer->text(), SystemFacts::machine().computerName);
  EXPECT_EQ(window.iProduct->text(), App::LongVersion());
  for (const QLineEdit* field : {window.iCompany, window.iName, window.iEmail}) EXPECT_TRUE(field->text().isEmpty());
  for (const QPlainTextEdit* area : {window.iDescription, window.iSteps, window.iComment})
    EXPECT_TRUE(area->toPlainText().isEmpty());
  EXPECT_EQ(window.Tab->tabText(0), "Description");
  EXPECT_EQ(window.Tab->tabText(1), "Your details");
  EXPECT_EQ(window.Reason->text(), "Reason...");
  EXPECT_FALSE(window.HaveInternet);
  // The timer must run from the start, because its action keeps the caption in step with Alt and
  // the connection.
  EXPECT_TRUE(window.Timer1->isActive());
  EXPECT_EQ(window.Timer1->interval(), 500);

  const QStringList rows = {"",          "Not set",        "Crash",          "Application freezed",
                            "Data loss", "Security problem", "Performance", "User interface",
                            "Usability", "Bug",            "Important bug"};
  ASSERT_EQ(window.iClassification->count(), rows.size());
  for (int i = 0; i < rows.size(); ++i) EXPECT_EQ(window.iClassification->itemText(i), rows[i]);
  EXPECT_EQ(window.iClassification->currentIndex(), 0);
}

// The call does not clear the list first: 11 rows become 22, and row 11 is the empty first row of
// the second set. It also moves the selection from 4 back to 0.
TEST_F(ReportWindowTest, ClassificationRowsCalledTwiceAreAppendedTwice) {
  window.SetClassificationBugReport();
  window.iClassification->setCurrentIndex(4);
  window.SetClassificationBugReport();
  EXPECT_EQ(window.iClassification->count(), 22);
  EXPECT_EQ(window.iClassification->itemText(11), "");
  EXPECT_EQ(window.iClassification->currentIndex(), 0);
}

// A missing date and an invalid one are treated alike. The year is padded to four digits, so 999
// becomes 0999.
TEST(ReportWindowDate, DateStringIsTheSqlFormOrNa) {
  EXPECT_EQ(BugReporter::DateString(std::nullopt), "n/a");
  EXPECT_EQ(BugReporter::DateString(QDateTime()), "n/a");
  EXPECT_EQ(BugReporter::DateString(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "2024-03-05 14:07:09");
  EXPECT_EQ(BugReporter::DateString(QDateTime(QDate(999, 12, 31), QTime(0, 0, 0))), "0999-12-31 00:00:00");
}

TEST_F(ReportWindowTest, TheCaptionNamesWhatAPressDoes) {
  struct Case {
    bool haveInternet, alt;
    const char* caption;
  };
  // Alt turns a possible send into a save; without a connection it makes no difference.
  for (const Case& c : {Case{true, false, "Send"}, Case{true, true, "Save..."}, Case{false, false, "Save..."},
                        Case{false, true, "Save..."}}) {
    window.HaveInternet = c.haveInternet;
    holdAlt(c.alt);
    // Called directly instead of waiting half a second for the timer.
    window.Timer1_Action();
    EXPECT_EQ(window.SendButton->text(), c.caption) << c.haveInternet << c.alt;
  }
}

TEST_F(ReportWindowTest, APressSavesWithAltOrWithoutConnectionAndSendsOtherwise) {
  struct Case {
    bool haveInternet, alt, saves;
  };
  for (const Case& c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
    // Emptied in each round, or the save dialog of one case would be counted for the next.
    dialogs().records.clear();
    window.HaveInternet = c.haveInternet;
    holdAlt(c.alt);
    window.SendButton_Action();
    // A save asks for a file first (and is cancelled here); a send asks nothing.
    EXPECT_EQ(!dialogs().records.empty() && dialogs().records[0].kind == "save", c.saves);
    // Stops the transfer that the sending case has begun, so that no reply or error arrives during
    // a later case.
    window.sock->abort();
  }
}

TEST_F(ReportWindowTest, EscapeAndTheCloseBoxCloseWithoutSendingOrSaving) {
  window.show();
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  // Escape has to end the dialog as rejected, not merely hide it.
  EXPECT_EQ(window.result(), QDialog::Rejected);
  window.show();
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(dialogs().records.empty());
}

TEST_F(ReportWindowTest, ReturnPressesSend) {
  window.show();
  window.iName->setFocus();
  // Without a connection the press leads to the save dialog, which makes it visible to the test
  // and keeps it off the network.
  window.HaveInternet = false;
  QTest::keyClick(window.iName, Qt::Key_Return);
  ASSERT_EQ(dialogs().records.size(), 1u);
  EXPECT_EQ(dialogs().records[0].kind, "save");
  EXPECT_EQ(dialogs().records[0].text, "Report.txt");
}

TEST_F(ReportWindowTest, TheSecondGroupComesIntoViewOnlyWhenTheWindowIsWidened) {
  window.show();
  EXPECT_EQ(window.minimumSize(), QSize(600, 420));
  // Below the minimum in both directions, so the window has to stay at 600 x 420.
  window.resize(500, 300);
  EXPECT_EQ(window.size(), QSize(600, 420));
  // Compares positions only: the control's rectangle is mapped into window coordinates and tested
  // for overlap with the window's area. A control may thus be shown and still be out of view.
  auto inView = [this](const QWidget* control) {
    const QRect r(control->mapTo(&window, QPoint(0, 0)), control->size());
    return window.rect().intersects(r);
  };
  EXPECT_TRUE(inView(window.SendButton));
  EXPECT_TRUE(inView(window.iDescription));
  EXPECT_FALSE(inView(window.Tab));
  EXPECT_FALSE(inView(window.iSteps));
  // Adds 800 to the width and 180 to the height of the minimum size; the sums below use these two
  // differences.
  window.resize(1400, 600);
  EXPECT_TRUE(inView(window.Tab));
  EXPECT_TRUE(inView(window.iSteps));
  // Anchored right and bottom: the button keeps its distance to both.
  EXPECT_EQ(window.SendButton->geometry(), QRect(460 + 800, 380 + 180, 120, 20));
  // Cancel keeps 311 points beyond the right edge, Status lies above the top.
  EXPECT_EQ(window.CancelButton->x(), 911 + 800);
  EXPECT_FALSE(inView(window.CancelButton));
  EXPECT_FALSE(inView(window.Status));
  // The tab panel's fields keep their window positions on the page.
  EXPECT_EQ(window.iCompany->mapTo(&window, QPoint(0, 0)), QPoint(930, 82));
  // The left edge stays at 930 while the width takes up the whole 800, so this field is anchored
  // on both sides.
  EXPECT_EQ(window.iCompany->width(), 373 + 800);
}

}  // namespace
