/*
 * Puts modal messages, file choices and beeps before the user through Qt widgets, or settles them
 * from a queue of prepared answers. A single process-wide holder decides which form runs: it is
 * filled with the Qt form on first use and can be replaced at run time. The scripted form first
 * takes an answer, then stores it with the dialog's texts, in memory and, if a record file is
 * named, on disk. Installing from the environment has to come before the first dialog it is meant
 * to answer.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
// A static inside the function is built on the first call, so use during another file's static
// initialisation still finds it. The reference lets callers replace the held object.
std::unique_ptr<Dialogs>& current() {
  static std::unique_ptr<Dialogs> dialogs;
  return dialogs;
}
}  // namespace

Dialogs& Dialogs::instance() {
  // An empty holder gets a fresh Qt form, so setInstance(nullptr) brings the Qt dialogs back at
  // the next call.
  if (!current()) current() = std::make_unique<QtDialogs>();
  return *current();
}

// The assignment destroys the previous object, so a reference taken earlier from instance() must
// not be used after it.
void Dialogs::setInstance(std::unique_ptr<Dialogs> dialogs) { current() = std::move(dialogs); }

void Dialogs::installFromEnvironment() {
  const QString recordPath = qEnvironmentVariable("KORVEL_DIALOG_RECORD");
  const QString answersPath = qEnvironmentVariable("KORVEL_DIALOG_ANSWERS");
  if (recordPath.isEmpty() && answersPath.isEmpty()) return;
  auto scripted = std::make_unique<ScriptedDialogs>();
  scripted->setRecordFile(recordPath);
  if (!answersPath.isEmpty()) {
    QFile file(answersPath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
      const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
      // Blank lines are skipped, so "Yes", a blank line and "No" give two answers. If the file
      // cannot be opened the queue stays empty and the fallbacks apply.
      for (const QString& line : lines)
        if (!line.isEmpty()) scripted->addAnswer(line);
    }
  }
  setInstance(std::move(scripted));
}

void Dialogs::message(const QString& text, const QString& title, Icon icon) {
  // The empty button list becomes a single "OK" in both forms, with index 0 as its default; the
  // returned label is not needed.
  instance().messageBox(title, text, {}, 0, icon);
}

QString QtDialogs::messageBox(const QString& title, const QString& text,
                              const QStringList& buttons, int defaultButton, Icon icon,
                              const QString& explanation) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(title);
  // Texts can hold device names; never let them be read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  if (!explanation.isEmpty()) {
    box.setInformativeText(explanation);
    // Qt gives the explanation a label of its own, which reads markup unless told.
    if (auto* below = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
      below->setTextFormat(Qt::PlainText);
  }
  switch (icon) {
    case Icon::None: break;
    case Icon::Note: box.setIcon(QMessageBox::Information); break;
    case Icon::Caution: box.setIcon(QMessageBox::Warning); break;
    case Icon::Stop: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
  }
  const QStringList labels = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
  QList<QPushButton*> made;
  // The pointers are kept in label order, so a button's position here is also the position of its
  // text in labels.
  for (const QString& label : labels) made.append(box.addButton(label, QMessageBox::ActionRole));
  if (defaultButton >= 0 && defaultButton < made.size()) box.setDefaultButton(made[defaultButton]);
  box.exec();
  // A box that ends without one of these buttons clicked gives -1. The default's label is then
  // returned, or an empty text when defaultButton is out of range.
  const int chosen = made.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
  if (chosen < 0) return labels.value(defaultButton);
  return labels[chosen];
}

QString QtDialogs::openFile(const QString& title, const QStringList& nameFilters) {
  return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(),
                                      nameFilters.join(QStringLiteral(";;")));
}

QString QtDialogs::saveFile(const QString& title, const QString& suggestedName,
                            const QStringList& nameFilters, const QString& prompt) {
  // A dialog object is built here because the static getSaveFileName offers no way to change the
  // label beside the name field.
  QFileDialog dialog(QApplication::activeWindow(), title, QString(), nameFilters.join(QStringLiteral(";;")));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile accepts a name that does not exist yet, which a new file needs.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.selectFile(suggestedName);
  // The prompt stands where the dialog asks for the name.
  if (!prompt.isEmpty()) dialog.setLabelText(QFileDialog::FileName, prompt);
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

void QtDialogs::beep() { QApplication::beep(); }

// The answer is passed on unchecked against the offered buttons, so a caller can receive a text
// that is none of its labels.
QString ScriptedDialogs::takeAnswer(const QString& fallback) {
  if (answers.empty()) return fallback;
  QString answer = answers.front();
  answers.pop_front();
  return answer;
}

// The file is written before the record is moved into the list, since the move may empty its
// strings. Opening and closing the file for each record puts every line out before the next
// dialog.
void ScriptedDialogs::keep(Record record) {
  if (!recordFile.isEmpty()) {
    QJsonObject line{{QStringLiteral("kind"), record.kind},
                     {QStringLiteral("title"), record.title},
                     {QStringLiteral("text"), record.text},
                     {QStringLiteral("buttons"), QJsonArray::fromStringList(record.buttons)},
                     {QStringLiteral("answer"), record.answer}};
    if (record.kind == QLatin1String("save")) line.insert(QStringLiteral("prompt"), record.prompt);
    if (!record.explanation.isEmpty()) line.insert(QStringLiteral("explanation"), record.explanation);
    QFile file(recordFile);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
      // The compact form has no line breaks of its own, and those inside texts are escaped, so one
      // record stays one line.
      file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
      file.write("\n");
    }
  }
  records.push_back(std::move(record));
}

QString ScriptedDialogs::messageBox(const QString& title, const QString& text,
                                    const QStringList& buttons, int defaultButton, Icon,
                                    const QString& explanation) {
  const QStringList labels = buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons;
  // With "Yes" and "No", default 1 falls back to "No" and default 5 to "Yes". labels holds at
  // least one entry, which first() requires.
  QString answer = takeAnswer(labels.value(defaultButton, labels.first()));
  keep({QStringLiteral("message"), title, text, labels, answer, {}, explanation});
  return answer;
}

QString ScriptedDialogs::openFile(const QString& title, const QStringList& nameFilters) {
  QString answer = takeAnswer(QString());
  keep({QStringLiteral("open"), title, QString(), nameFilters, answer, {}, {}});
  return answer;
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& suggestedName,
                                  const QStringList& nameFilters, const QString& prompt) {
  QString answer = takeAnswer(QString());
  // The suggested name is stored as the record's text and the filters as its buttons.
  keep({QStringLiteral("save"), title, suggestedName, nameFilters, answer, prompt, {}});
  return answer;
}

// A beep takes nothing from the queue, so it does not shift the answers of later dialogs.
void ScriptedDialogs::beep() { keep({QStringLiteral("beep"), {}, {}, {}, {}, {}, {}}); }
