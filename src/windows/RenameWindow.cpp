#include "RenameWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "app/App.h"
#include "core/SingleByteTextValidator.h"
#include "device/link/Korvel.h"
#include "widgets/KVTextField.h"

// Whatever the user types fits the rename request with its closing zero.
static_assert(RenameWindow::kMaxNameCharacters <= Korvel::kMaxNameBytes);

RenameWindow::RenameWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::CustomizeWindowHint) {
  setWindowTitle(QStringLiteral("Rename Korvel"));
  setFixedSize(kWidth, kHeight);

  NameField = new KVTextField(this);
  NameField->setObjectName(QStringLiteral("NameField"));
  NameField->setGeometry(75, 14, 184, 22);
  // The typing limit is the field's own; a longer current name still shows whole.
  NameField->SetTypingLimit(kMaxNameCharacters);
  QPalette paper = NameField->palette();
  paper.setColor(QPalette::Base, Qt::white);
  paper.setColor(QPalette::Text, Qt::black);
  NameField->setPalette(paper);
  // A character the device has no single byte for is refused as it is typed,
  // so a typed name takes one byte a character in the rename request.
  NameField->setValidator(new SingleByteTextValidator(NameField));

  NameLabelText = new QLabel(QStringLiteral("Name"), this);
  NameLabelText->setGeometry(20, 14, 43, 20);
  NameLabelText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  NameLabelText->setTextFormat(Qt::PlainText);
  NameLabelText->setTextInteractionFlags(Qt::NoTextInteraction);

  RenameButton = new QPushButton(QStringLiteral("Rename"), this);
  RenameButton->setGeometry(184, 46, 75, 20);
  RenameButton->setDefault(true);
  connect(RenameButton, &QPushButton::clicked, this, &RenameWindow::RenameButton_Action);

  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setGeometry(97, 46, 75, 20);
  connect(CancelButton, &QPushButton::clicked, this, &RenameWindow::CancelButton_Action);

  setTabOrder(NameField, CancelButton);
  setTabOrder(CancelButton, RenameButton);
}

void RenameWindow::ShowName(const QString& name) {
  NameField->SetShownText(name);
  NameField->selectAll();
  NameField->setFocus();
}

void RenameWindow::RenameButton_Action() {
  // The text goes as it is: the device decides what it takes.
  if (Owner) Owner->Rename(NameField->text());
  close();
}

void RenameWindow::CancelButton_Action() { close(); }

void RenameWindow::reject() { CancelButton_Action(); }

void RenameWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  hide();
  // A newer dialog may have taken the application's reference meanwhile.
  if (App* app = theApp(); app && app->renameWin == this) app->renameWin = nullptr;
  deleteLater();
}
