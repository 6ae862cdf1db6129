#include "RenameWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "device/link/Korvel.h"

RenameWindow::RenameWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Rename Korvel"));
  setFixedSize(kWidth, kHeight);

  NameField = new QLineEdit(this);
  NameField->setObjectName(QStringLiteral("NameField"));
  NameField->setGeometry(75, 14, 184, 22);
  NameField->setMaxLength(kMaxNameCharacters);

  NameLabelText = new QLabel(QStringLiteral("Name"), this);
  NameLabelText->setGeometry(20, 14, 43, 20);
  NameLabelText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  NameLabelText->setTextFormat(Qt::PlainText);

  RenameButton = new QPushButton(QStringLiteral("Rename"), this);
  RenameButton->setGeometry(184, 46, 75, 20);
  RenameButton->setDefault(true);
  connect(RenameButton, &QPushButton::clicked, this, &RenameWindow::RenameButton_Action);

  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setGeometry(97, 46, 75, 20);
  connect(CancelButton, &QPushButton::clicked, this, &RenameWindow::CancelButton_Action);
  // Escape closes the dialog through reject(), like Cancel.
}

void RenameWindow::RenameButton_Action() {
  // The text goes as it is: the device decides what it takes.
  if (Owner) Owner->Rename(NameField->text());
  close();
}

void RenameWindow::CancelButton_Action() { close(); }
