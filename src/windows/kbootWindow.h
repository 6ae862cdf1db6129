#pragma once
#include "SecondaryWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QFrame;

// The KBOOT programmer window: stamps and programs by hand the co-processor
// of a device in bootloader mode. It holds no values of its own: the fields
// copy what is typed into the module (kbootModule), whose sequences write
// back into the status label, the console and the Done button. Closing it
// only hides it; the module keeps it until the next manual start. It is
// listed in the Window menu from the moment it is made, shown or not.
class kbootWindow : public SecondaryWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 656;
  static constexpr int kMaxSize = 32000;

  explicit kbootWindow(QWidget* parent = nullptr);

  // Appends the text unchanged and scrolls to the end.
  void Log2Console(const QString& text);
  void SetStatus(const QString& text);
  // Paints the window now, while a sequence holds the event loop.
  void RedrawNow();
  void ShowDoneButton(const QString& caption);
  void ClearFocus();
  // Shows the window application-modal and returns once it is hidden again.
  void ShowModal();

  // Event handlers, named after their controls.
  void CheckKBOOT_Action();
  void ProgramBtn1_Action();
  void ProgramBtn_Action();
  void FileSelect_Action();
  void DownloadButton_Action();
  void ClearBtn_Action();
  void DoneButton_Action();
  bool _CloseWindow_Action();

  QStackedWidget* PagePanel1 = nullptr;
  QTextEdit* ConsoleText = nullptr;
  QPushButton* CheckKBOOT = nullptr;
  QPushButton* FileSelect = nullptr;
  QPushButton* ProgramBtn = nullptr;
  QLabel* Label3 = nullptr;
  QLineEdit* FilePathField = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* HWVersionField = nullptr;
  QLineEdit* SerialNumberField = nullptr;
  QPushButton* ClearBtn = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* FileURLField = nullptr;
  QPushButton* DownloadButton = nullptr;
  QPushButton* ProgramBtn1 = nullptr;
  QLabel* StatusLabel = nullptr;
  QFrame* Separator1 = nullptr;
  QPushButton* DoneButton = nullptr;

 signals:
  void hidden();

 protected:
  // Clears the keyboard focus; the press goes on to the window.
  bool Event_MouseDown(const QPoint& position) override;
  void hideEvent(QHideEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void Event_Open();
  // Lays the control out and has it keep its distance to those window edges.
  void place(QWidget* control, const QRect& at, Qt::Edges edges);
};
