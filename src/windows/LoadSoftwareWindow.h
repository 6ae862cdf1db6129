#pragma once
#include "SecondaryWindow.h"
#include "widgets/KVTextField.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The firmware-loading window: which device is being updated, the software
// file, and the update engine's status, progress and log. It exists at most
// once; only the start of an update makes it (instance()), and closing it
// destroys it. The engine writes into it only while it exists (existing()).
// Its three buttons hand over to the engine. It is never listed in the
// Window menu and answers no menu command.
class LoadSoftwareWindow : public SecondaryWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 512;

  // The one window, made (opened and shown) when none exists.
  static LoadSoftwareWindow* instance();
  // The one window, or none.
  static LoadSoftwareWindow* existing();

  // Engine-side writers.
  void ShowDevice(const QString& model, const QString& serial, const QString& hw, const QString& sw);
  // One log line: alone when the log is empty, else after a carriage return.
  void AppendLog(const QString& line);
  // The log as the engine wrote it, lines joined by carriage returns.
  QString LogText() const { return logText; }
  // -1: indeterminate; any other value out of 100.
  void SetProgressValue(qint64 percent);
  // The buttons of the running and the finished phases.
  void ShowRunning();
  void ShowFinished();

  // The engine's close: the window goes and is destroyed.
  void Leave();

  void ChooseFileButton_Action();
  void LoadSoftwareButton_Action();
  void ExitButton_Action();

  QProgressBar* Progress = nullptr;
  QFrame* Separator1 = nullptr;
  QLabel* MSFIcon = nullptr;
  QLineEdit* SoftwareFileField = nullptr;
  QPushButton* ChooseFileButton = nullptr;
  QLabel* CurrentSoftwareStatic = nullptr;
  KVTextField* SWVersionField = nullptr;
  QLabel* SWVersionLabel = nullptr;
  KVTextField* ModelField = nullptr;
  QLabel* NameLabelText = nullptr;
  KVTextField* SerialNumberField = nullptr;
  QLabel* SerialNumberLabel = nullptr;
  KVTextField* HWVersionField = nullptr;
  QLabel* HWVersionLabel = nullptr;
  QFrame* Separator2 = nullptr;
  QLabel* NewSoftwareStatic = nullptr;
  QLabel* SelectFileText = nullptr;
  QLabel* StatusTextStatic = nullptr;
  QPushButton* LoadSoftwareButton = nullptr;
  QPushButton* ExitButton = nullptr;
  QLabel* StaticText1 = nullptr;
  QPlainTextEdit* LogField = nullptr;
  QLabel* ProgressTextStatic = nullptr;

 protected:
  // Escape presses the exit button in every phase; Return only while it is
  // the default button.
  void keyPressEvent(QKeyEvent* event) override;
  // A close from outside (the window system) is the exit button's: the
  // window goes only when the engine leaves.
  bool Event_CancelClose(bool appQuitting) override;

 private:
  LoadSoftwareWindow();
  void Event_Open();

  QString logText;
  bool leaving = false;
};
