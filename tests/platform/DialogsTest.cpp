/*
 * Checks two ways of answering dialogs. ScriptedDialogs shows nothing: it takes queued answers in
 * order, then the default button or a cancelled file choice, and records each dialog in memory
 * and, if a record file is set, as a JSON line. QtDialogs opens real windows that block the
 * caller, so those tests queue a timer beforehand to inspect and close the window from inside its
 * own event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/Dialogs.h"

TEST(ScriptedDialogs, AnswersInTurnThenFallsBackToDefaultOrCancel) {
  ScriptedDialogs dialogs;
  dialogs.addAnswer(QStringLiteral("No"));
  // The queued "No" wins over the default at index 0. The queue is then empty, so the next box
  // gives that default, "Yes", and the file dialog an empty path.
  EXPECT_EQ(dialogs.messageBox("T", "Load?", {"Yes", "No"}, 0, Dialogs::Icon::Caution), "No");
  EXPECT_EQ(dialogs.messageBox("T", "Again?", {"Yes", "No"}, 0, Dialogs::Icon::Caution), "Yes");
  EXPECT_EQ(dialogs.openFile("Open", {"Sim File (*.sim)"}), QString());
  ASSERT_EQ(dialogs.records.size(), 3u);
  EXPECT_EQ(dialogs.records[1].text, "Again?");
  EXPECT_EQ(dialogs.records[2].kind, "open");
}

TEST(ScriptedDialogs, RecordFileHoldsOneJsonLinePerDialog) {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  dialogs.setRecordFile(dir.filePath("record.jsonl"));
  // With no buttons given, the answer is "OK".
  dialogs.messageBox("Title", "Text", {}, 0, Dialogs::Icon::Note);
  dialogs.saveFile("Save", "X saved settings.mcf", {}, "Save the current settings for X");
  QFile file(dir.filePath("record.jsonl"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest after the last line end
  const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(first["kind"].toString(), "message");
  EXPECT_EQ(first["answer"].toString(), "OK");
  const QJsonObject save = QJsonDocument::fromJson(lines[1]).object();
  EXPECT_EQ(save["text"].toString(), "X saved settings.mcf");
  EXPECT_EQ(save["prompt"].toString(), "Save the current settings for X");
  // The key is left out, not written empty, when a dialog has no prompt.
  EXPECT_FALSE(first.contains("prompt"));
}

TEST(ScriptedDialogs, AnAlertsExplanationIsRecordedBesideItsHeadline) {
  QTemporaryDir dir;
  ScriptedDialogs dialogs;
  dialogs.setRecordFile(dir.filePath("record.jsonl"));
  // Nothing is queued, so default index 1 picks "Cancel" as the answer checked below.
  dialogs.messageBox(QString(), "Caution", {"Continue", "Cancel"}, 1, Dialogs::Icon::Caution, "It may fail.");
  dialogs.messageBox("Title", "Text", {}, 0, Dialogs::Icon::Note);
  ASSERT_EQ(dialogs.records.size(), 2u);
  EXPECT_EQ(dialogs.records[0].text, "Caution");
  EXPECT_EQ(dialogs.records[0].explanation, "It may fail.");
  QFile file(dir.filePath("record.jsonl"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 3);
  const QJsonObject alert = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(alert["title"].toString(), "");
  EXPECT_EQ(alert["text"].toString(), "Caution");
  EXPECT_EQ(alert["explanation"].toString(), "It may fail.");
  EXPECT_EQ(alert["answer"].toString(), "Cancel");
  EXPECT_FALSE(QJsonDocument::fromJson(lines[1]).object().contains("explanation"));
}

TEST(QtDialogs, AnAlertShowsItsHeadlineAboveItsExplanation) {
  QString title, text, explanation;
  // Starts as a value other than the expected one, so a label that is not found fails the test.
  Qt::TextFormat explanationFormat = Qt::AutoText;
  // Has to be queued before messageBox(), which does not return until the box is closed.
  QTimer::singleShot(0, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (!box || !box->isVisible()) continue;
      title = box->windowTitle();
      text = box->text();
      explanation = box->informativeText();
      // QMessageBox has no getter for the format of its informative text, so the label is found by
      // the object name Qt gives it. Plain text matters because the explanation holds <b>, which
      // must show as typed.
      if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) explanationFormat = label->textFormat();
      // Closes the box; without a click messageBox() would wait for ever.
      box->buttons().front()->click();
    }
  });
  QtDialogs dialogs;
  dialogs.messageBox(QString(), "Caution", {"Continue", "Cancel"}, 1, Dialogs::Icon::Caution,
                     "Updating this Korvel (<b>X1</b>, S1) may fail.");
  EXPECT_EQ(title, "");
  EXPECT_EQ(text, "Caution");
  EXPECT_EQ(explanation, "Updating this Korvel (<b>X1</b>, S1) may fail.");
  EXPECT_EQ(explanationFormat, Qt::PlainText);
}

TEST(QtDialogs, TheSaveDialogShowsItsPromptAsItsLabel) {
  QString label;
  QTimer::singleShot(0, [&label] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible()) continue;
      // The prompt takes the place of the caption beside the file name field.
      label = dialog->labelText(QFileDialog::FileName);
      // Rejecting ends the blocking call and makes saveFile() return an empty path.
      dialog->reject();
    }
  });
  QtDialogs dialogs;
  EXPECT_EQ(dialogs.saveFile("Save Settings", "X saved settings.mcf", {}, "Save the current settings for X"),
            QString());
  EXPECT_EQ(label, "Save the current settings for X");
}
