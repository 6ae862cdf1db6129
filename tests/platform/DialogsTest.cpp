#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "platform/Dialogs.h"

TEST(ScriptedDialogs, AnswersInTurnThenFallsBackToDefaultOrCancel) {
  ScriptedDialogs dialogs;
  dialogs.addAnswer(QStringLiteral("No"));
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
  dialogs.messageBox("Title", "Text", {}, 0, Dialogs::Icon::Note);
  dialogs.saveFile("Save", "X saved settings.mcf", {});
  QFile file(dir.filePath("record.jsonl"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 3);  // two lines and the empty rest after the last line end
  const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
  EXPECT_EQ(first["kind"].toString(), "message");
  EXPECT_EQ(first["answer"].toString(), "OK");
  EXPECT_EQ(QJsonDocument::fromJson(lines[1]).object()["text"].toString(), "X saved settings.mcf");
}
