#pragma once
#include <QDialog>
#include <memory>

class Korvel;
class QLabel;
class QLineEdit;
class QPushButton;

// The small dialog in which the user gives a device a new name. The device
// stores the name itself; the dialog only hands the text to Korvel::Rename.
class RenameWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 279;
  static constexpr int kHeight = 86;
  static constexpr int kMaxNameCharacters = 19;

  explicit RenameWindow(QWidget* parent = nullptr);

  // The device to rename; set by Korvel::OpenRenameWindow before showing.
  std::shared_ptr<Korvel> Owner;

  QLineEdit* NameField = nullptr;
  QLabel* NameLabelText = nullptr;
  QPushButton* RenameButton = nullptr;
  QPushButton* CancelButton = nullptr;

  void RenameButton_Action();
  void CancelButton_Action();
};
