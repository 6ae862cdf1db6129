#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class QWidget;

// Every modal box and file dialog goes through here, so tests (and end-to-end
// runs, through KORVEL_DIALOG_RECORD / KORVEL_DIALOG_ANSWERS) can read and
// answer them.
class Dialogs {
 public:
  enum class Icon { None, Note, Caution, Stop, Question };

  virtual ~Dialogs() = default;

  // Shows a message with the given buttons and returns the text of the button
  // chosen. defaultButton indexes buttons; an empty buttons list means "OK".
  // An alert with a headline gives the headline as text and the explanation
  // that stands below it in the box.
  virtual QString messageBox(const QString& title, const QString& text,
                             const QStringList& buttons, int defaultButton,
                             Icon icon, const QString& explanation = QString()) = 0;
  // A file to open, or the empty text when cancelled. nameFilters are Qt
  // filter texts ("Korvel Settings File (*.kcf *.mcf)").
  virtual QString openFile(const QString& title, const QStringList& nameFilters) = 0;
  // A file to save, or the empty text when cancelled. The prompt tells the
  // user what is being saved ("Save the current settings for " + a name).
  virtual QString saveFile(const QString& title, const QString& suggestedName,
                           const QStringList& nameFilters, const QString& prompt = QString()) = 0;
  virtual void beep() = 0;

  // The dialogs in use: the Qt form unless a test or the environment installed another.
  static Dialogs& instance();
  static void setInstance(std::unique_ptr<Dialogs> dialogs);
  // Picks the scripted form when KORVEL_DIALOG_RECORD or KORVEL_DIALOG_ANSWERS is set.
  static void installFromEnvironment();

  // Convenience: a message with only an OK button.
  static void message(const QString& text, const QString& title = QString(),
                      Icon icon = Icon::Note);
};

class QtDialogs : public Dialogs {
 public:
  QString messageBox(const QString& title, const QString& text, const QStringList& buttons,
                     int defaultButton, Icon icon, const QString& explanation = QString()) override;
  QString openFile(const QString& title, const QStringList& nameFilters) override;
  QString saveFile(const QString& title, const QString& suggestedName,
                   const QStringList& nameFilters, const QString& prompt = QString()) override;
  void beep() override;
};

// Answers dialogs from a queue and records each one. When the queue runs out a
// message box gets its default button and a file dialog is cancelled.
class ScriptedDialogs : public Dialogs {
 public:
  struct Record {
    QString kind;  // "message", "open", "save", "beep"
    QString title;
    QString text;
    QStringList buttons;
    QString answer;
    QString prompt;  // save dialogs only
    QString explanation;  // message boxes with a headline only
  };

  void addAnswer(const QString& answer) { answers.push_back(answer); }
  // When set, each record is appended to this file as one JSON line.
  void setRecordFile(const QString& path) { recordFile = path; }

  QString messageBox(const QString& title, const QString& text, const QStringList& buttons,
                     int defaultButton, Icon icon, const QString& explanation = QString()) override;
  QString openFile(const QString& title, const QStringList& nameFilters) override;
  QString saveFile(const QString& title, const QString& suggestedName,
                   const QStringList& nameFilters, const QString& prompt = QString()) override;
  void beep() override;

  std::vector<Record> records;
  std::deque<QString> answers;

 private:
  QString takeAnswer(const QString& fallback);
  void keep(Record record);
  QString recordFile;
};
