/*
 * Follows a finished report out of the window: MakeReport turns the form into lines, CheckSending
 * decides between sending and saving, and the report then leaves as an encoded form or as a text
 * file. Dialogs are scripted, host lookups go through a replaceable resolver and the socket
 * handlers are called directly, so these tests need neither a user nor a server. Whether the
 * window closes is the main sign of success; after a failed or cancelled attempt it stays open and
 * keeps what was typed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "crash_report/BugReporter.h"
#include "crash_report/ReportFile.h"
#include "platform/Dialogs.h"
#include "platform/HostLookup.h"
#include "platform/HttpsTransfer.h"

namespace {
// The cast is unchecked, so the installed Dialogs instance must already be a ScriptedDialogs when
// this is called.
ScriptedDialogs& dialogs() { return static_cast<ScriptedDialogs&>(Dialogs::instance()); }

// An unreadable file and an empty one both give an empty result.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SendingTest : public ::testing::Test {
 protected:
  // The dialog records and answers are shared between tests, so leftovers are dropped first.
  // Computer and product get fixed texts because the report repeats them word for word.
  void SetUp() override {
    dialogs().records.clear();
    dialogs().answers.clear();
    window.SetClassificationBugReport();
    window.iComputer->setText("bench-7");
    window.iProduct->setText("Korvel Control 3.2.1 (849)");
  }
  // The resolver set by a test refers to that test's local variables and must not outlive it.
  void TearDown() override {
    HostLookup::setResolver(nullptr);
    qunsetenv("KORVEL_REACHABILITY_HOSTS");
  }
  BugReporter window;
  QTemporaryDir dir;
};

TEST_F(SendingTest, AnEmptyReportStillHasEveryLineAndHeading) {
  // The label's text starts with a blank of its own, which is why two blanks follow "Reason:" in
  // the report.
  window.Reason->setText(" std::runtime_error");
  // An empty field adds no line of its own; only the empty line that closes its section follows
  // the heading.
  EXPECT_EQ(window.MakeReport(),
            QStringList({"Reason:  std::runtime_error", "Name: ", "Company: ", "Email: ", "Computer: bench-7",
                         "Product: Korvel Control 3.2.1 (849)", "Classification: ", "", "Description:", "",
                         "Steps:", "", "Comment:", "", "Details:", ""}));
}

TEST_F(SendingTest, EveryKindOfLineEndingPartsLines) {
  window.Reason->setText("Signal 15 on Linux");
  window.iName->setText("Ada");
  // Row 0 is the empty choice and row 1 "Not set", so 2 selects "Crash".
  window.iClassification->setCurrentIndex(2);
  window.iDescription->setPlainText("one\r\ntwo\rthree\nfour");
  window.iSteps->setPlainText("step");
  // Mixes both line endings, as real details do: line feeds between entries, carriage returns
  // inside the program state. The final line feed adds an empty line before the one that closes
  // the section.
  window.iDetails = "Signal 15 on Linux\n\nRun Time: 3\r Connected Korvels:\rX1 2.1\r\rRecent Log:\n";
  const QStringList report = window.MakeReport();
  EXPECT_EQ(report.mid(0, 2), QStringList({"Reason: Signal 15 on Linux", "Name: Ada"}));
  EXPECT_EQ(report[6], "Classification: Crash");
  EXPECT_EQ(report.mid(8), QStringList({"Description:", "one", "two", "three", "four", "", "Steps:", "step", "",
                                        "Comment:", "", "Details:", "Signal 15 on Linux", "", "Run Time: 3",
                                        " Connected Korvels:", "X1 2.1", "", "Recent Log:", "", ""}));
}

TEST_F(SendingTest, ThreeOfTheFiveTestHostsMustResolve) {
  // The blank before b.test must be trimmed, or that name would be asked for with it.
  qputenv("KORVEL_REACHABILITY_HOSTS", "a.test, b.test,c.test,d.test,e.test");
  struct Case {
    QStringList resolving;
    bool haveInternet;
    const char* caption;
  };
  for (const Case& c : {Case{{"a.test", "c.test", "e.test"}, true, "Send"}, Case{{"b.test", "d.test"}, false, "Save..."},
                        Case{{}, false, "Save..."}}) {
    QStringList asked;
    // An empty result means that the name did not resolve. The lambda holds references to this
    // round's variables, so each round installs a new one.
    HostLookup::setResolver([&](const QString& name) {
      asked << name;
      return c.resolving.contains(name) ? QStringLiteral("192.0.2.1") : QString();
    });
    // A new window per case, so that no caption or connection state carries over.
    BugReporter fresh;
    fresh.CheckSending();
    EXPECT_EQ(fresh.HaveInternet, c.haveInternet);
    EXPECT_EQ(fresh.SendButton->text(), c.caption);
    // All five hosts are asked in order, even when three failures have already settled the
    // outcome.
    EXPECT_EQ(asked, QStringList({"a.test", "b.test", "c.test", "d.test", "e.test"}));
  }
}

TEST_F(SendingTest, TheReplyClosesTheWindowOnlyWhenItBeginsWithOk) {
  struct Case {
    int status;
    QByteArray body;
    bool closes;
  };
  // Only the start of the body counts, in either case of letters. Status 500 with "OK" closes the
  // window, while status 200 with an empty body does not.
  for (const Case& c : {Case{200, "OK", true}, Case{200, "ok, thanks", true}, Case{500, "OK", true},
                        Case{200, "", false}, Case{200, "KO", false}, Case{404, "<html>", false}}) {
    // Shown again in each round, because an accepted reply has closed it.
    window.show();
    window.sock_Connected();
    EXPECT_EQ(window.Status->text(), "Connected");
    window.sock_PageReceived("https://reports.test/report/korvel-control.php", c.status, {}, c.body);
    EXPECT_EQ(window.Status->text(), "Page Received: " + QString::number(c.status));
    EXPECT_EQ(!window.isVisible(), c.closes) << c.body.toStdString();
  }
}

TEST_F(SendingTest, SocketErrorsAreIgnoredTurnedIntoASaveOrShown) {
  window.show();
  // Set to true so that the switch to false after the name resolution error can be seen.
  window.HaveInternet = true;
  window.Status->setText("Connected");
  window.sock_Error(BugReporter::kErrorLostConnection);
  EXPECT_EQ(window.Status->text(), "Connected");
  EXPECT_TRUE(dialogs().records.empty());

  // An error without special treatment is only displayed; the connection still counts as present.
  window.sock_Error(60);
  EXPECT_EQ(window.Status->text(), "Error: 60");
  EXPECT_TRUE(window.HaveInternet);

  // The host's name is gone: a message, then at once the save dialog (cancelled).
  window.sock_Error(BugReporter::kErrorNameResolution);
  EXPECT_FALSE(window.HaveInternet);
  ASSERT_EQ(dialogs().records.size(), 2u);
  EXPECT_EQ(dialogs().records[0].text,
            "There is a problem with the internet connection. You can now save the report and send it manually by "
            "email.");
  EXPECT_EQ(dialogs().records[1].kind, "save");
  EXPECT_TRUE(window.isVisible());
}

TEST_F(SendingTest, SavingWritesTheReportLinesEachWithItsLineEnd) {
  window.show();
  window.Reason->setText("Signal 11 on Linux");
  // Letters outside ASCII check the UTF-8 output, and the CR LF must come out as a single line
  // feed.
  window.iDescription->setPlainText("Grüße\r\nzwei");
  const QString path = dir.filePath("Report.txt");
  dialogs().addAnswer(path);
  window.DoSave();
  QByteArray expected;
  for (const QString& line : window.MakeReport()) expected += line.toUtf8() + '\n';
  EXPECT_EQ(readFile(path), expected);
  // With empty details the report ends in the heading and one empty line, each with its own line
  // feed.
  EXPECT_TRUE(expected.endsWith("Details:\n\n"));
  // Two dialogs in order: the save dialog with its suggested name and file type, then the
  // confirmation.
  ASSERT_EQ(dialogs().records.size(), 2u);
  EXPECT_EQ(dialogs().records[0].text, "Report.txt");
  EXPECT_EQ(dialogs().records[0].buttons, QStringList({"Text (*.txt)"}));
  EXPECT_EQ(dialogs().records[1].text, "The file was saved. Please email it to . Thank you.");
  EXPECT_FALSE(window.isVisible());
}

TEST_F(SendingTest, ACancelledSaveDialogChangesNothing) {
  window.show();
  // No answer was queued, which the scripted dialog treats as a cancel; neither a message nor a
  // close may follow.
  window.DoSave();
  EXPECT_EQ(dialogs().records.size(), 1u);
  EXPECT_TRUE(window.isVisible());
}

TEST_F(SendingTest, ASymbolicLinkIsNeverWrittenThrough) {
  window.show();
  const QString target = dir.filePath("bashrc");
  QFile::remove(target);
  {
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me\n");
  }
  const QString link = dir.filePath("Report.txt");
  ASSERT_EQ(symlink(target.toLocal8Bit().constData(), link.toLocal8Bit().constData()), 0);
  dialogs().addAnswer(link);
  window.DoSave();
  EXPECT_EQ(readFile(target), "keep me\n");
  // The link must not have been replaced by a regular file either.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  ASSERT_EQ(dialogs().records.size(), 2u);
  EXPECT_EQ(dialogs().records[1].text, "Failed to create text file.");
  EXPECT_TRUE(window.isVisible());
}

TEST(ReportFile, ReplacesAFileWholeAndRefusesWhatIsNoPlainFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Report.txt");
  QString error;
  ASSERT_TRUE(ReportFile::write(path, "first\n", &error)) << error.toStdString();
  ASSERT_TRUE(ReportFile::write(path, "second\n", &error));
  EXPECT_EQ(readFile(path), "second\n");
  // Hidden files are listed too, so a temporary file left behind by the replacement would show up.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Report.txt"}));
  EXPECT_FALSE(ReportFile::write(dir.path(), "x", &error));
  // A missing folder is an error; it is not created on the way.
  EXPECT_FALSE(ReportFile::write(dir.filePath("missing/Report.txt"), "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(SendingTest, TheReasonFieldIsTheReasonTextAlone) {
  // The label holds the reason behind a blank, the form field the class name alone.
  window.ReasonText = "std::runtime_error";
  window.Reason->setText(" std::runtime_error");
  // The lines are joined without a final line feed, so the form's text ends in a single %0A after
  // "Details:", whereas the saved file has two. Blanks are encoded as %20, not as a plus sign.
  const QByteArray form = HttpsTransfer::encodeForm(
      {{"text", window.MakeReport().join('\n')}, {"reason", window.ReasonText}});
  EXPECT_TRUE(form.startsWith("text=Reason%3A%20%20std%3A%3Aruntime_error%0AName%3A%20%0A"));
  EXPECT_TRUE(form.endsWith("Details%3A%0A&reason=std%3A%3Aruntime_error"));
}

}  // namespace
