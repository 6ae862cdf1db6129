#pragma once
#include <QDialog>
#include <memory>

class Korvel;
class KVTextField;
class QLabel;
class QPushButton;

// The small dialog in which the user gives a device a new name. The device
// stores the name itself; the dialog only hands the text to Korvel::Rename.
// Every rename makes a new dialog (Korvel::OpenRenameWindow), which closes
// itself for good on either button or its close box.
class RenameWindow : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 279;
  static constexpr int kHeight = 86;
  static constexpr int kMaxNameCharacters = 19;

  explicit RenameWindow(QWidget* parent = nullptr);

  // The device to rename; set by Korvel::OpenRenameWindow before showing.
  std::shared_ptr<Korvel> Owner;

  KVTextField* NameField = nullptr;
  QLabel* NameLabelText = nullptr;
  QPushButton* RenameButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // Puts the device's current name into the field, whole, all of it selected.
  void ShowName(const QString& name);

  void RenameButton_Action();
  void CancelButton_Action();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape: as Cancel.
  void reject() override;

};
