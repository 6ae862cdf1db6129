/*
 * Builds a fixed-size window of read-only fields and fills them from one device. The constructor
 * lays out the controls while no device is bound yet, so the texts come later: each activation
 * copies them afresh from mOwner, and does nothing while mOwner is null. The device must therefore
 * be set before an activation can show it. An activation that finds no co-processor serial number
 * hides the co-processor group and shortens the window.
 */
#include "InfoWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

#include "device/link/KVHID.h"
#include "device/link/Korvel.h"
#include "widgets/KVTextField.h"

namespace {

constexpr int kFieldLimit = 19;
constexpr int kNoLimit = 0;
constexpr int kNotePixels = 10;
// Top-left corner of the co-processor group in the window. Its y equals kHeightWithoutCoProcessor,
// so shortening the window to that height cuts it exactly where the group begins; move the two
// together.
const QPoint kGroupOrigin(20, 272);

const QString kNoteSimulated = QStringLiteral("Note: This is a simulated Korvel, for demonstration only.");
const QString kNoteUpdatable = QStringLiteral("Note: This Korvel can be updated by this software.");
const QString kNoteNotUpdatable = QStringLiteral("Note: This Korvel CANNOT be updated by this software.");

// Black on white whatever the desktop theme sets: a label draws with WindowText, a field with Text
// on Base, so one helper serves both.
void inBlack(QWidget* control) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Base, Qt::white);
  control->setPalette(palette);
}

// A read-only field; the limit only says what the field was made for, since
// nobody types into it and a device text is shown whole.
KVTextField* field(QWidget* parent, QRect at, int limit) {
  auto* f = new KVTextField(parent);
  f->setGeometry(at);
  f->setReadOnly(true);
  f->setFrame(true);
  f->SetTypingLimit(limit);
  f->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  inBlack(f);
  return f;
}

// Captions are right-aligned so that they end beside their fields; a caller that wants otherwise
// sets the alignment afterwards, as the update note does.
QLabel* label(QWidget* parent, const QString& text, QRect at) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(at);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  inBlack(l);
  return l;
}

// Controls inside the group box are placed in window coordinates.
QRect inGroup(int left, int top, int width, int height) {
  // A child's geometry counts from its parent's corner, so the group's origin is taken off: window
  // position (38, 369) becomes (18, 97) inside the box.
  return QRect(left - kGroupOrigin.x(), top - kGroupOrigin.y(), width, height);
}

}  // namespace

// The active window is read in the initializer list, before this window is shown and can become
// the active one itself.
InfoWindow::InfoWindow()
    : SecondaryWindow(Lifetime::HiddenOnClose, Listing::Listed, nullptr,
                      Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      openedOver(QApplication::activeWindow()) {
  setWindowTitle(QStringLiteral("Info"));
  setFixedSize(kWidth, kHeight);

  NameField = field(this, {120, 15, 220, 22}, kNoLimit);
  NameLabelText = label(this, QStringLiteral("Name"), {20, 16, 88, 20});
  ModelField = field(this, {120, 49, 220, 22}, kFieldLimit);
  NameLabelText1 = label(this, QStringLiteral("Model"), {20, 49, 88, 20});
  DescriptionField = field(this, {120, 82, 220, 22}, kNoLimit);
  NameLabelText11 = label(this, QStringLiteral("Description"), {20, 82, 88, 20});
  SerialNumberField = field(this, {120, 115, 220, 22}, kFieldLimit);
  SerialNumberLabel = label(this, QStringLiteral("Serial Number"), {20, 115, 88, 20});
  HWVersionField = field(this, {120, 179, 220, 22}, kFieldLimit);
  HWVersionLabel = label(this, QStringLiteral("HW Version"), {20, 179, 88, 20});
  SWVersionField = field(this, {120, 147, 220, 22}, kFieldLimit);
  SWVersionLabel1 = label(this, QStringLiteral("SW Version"), {20, 147, 88, 20});

  // This text is a placeholder until Event_Activate puts one of the three notes in its place.
  SoftwareUpdateNoteStatic = label(this, QStringLiteral("SoftwareUpdateNote"), {27, 245, 312, 16});
  SoftwareUpdateNoteStatic->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  SoftwareUpdateNoteStatic->setWordWrap(true);
  QFont noteFont = SoftwareUpdateNoteStatic->font();
  noteFont.setPixelSize(kNotePixels);
  SoftwareUpdateNoteStatic->setFont(noteFont);

  USBVersion = label(this, QStringLiteral("USB PID"), {20, 211, 88, 20});
  USBPIDField = field(this, {120, 211, 61, 22}, kFieldLimit);

  vtrInfoBox = new QGroupBox(QStringLiteral("USB Enhancement Module"), this);
  vtrInfoBox->setGeometry(kGroupOrigin.x(), kGroupOrigin.y(), 320, 135);
  inBlack(vtrInfoBox);
  vtrHWVersionLabel = label(vtrInfoBox, QStringLiteral("HW Version"), inGroup(38, 369, 90, 20));
  vtrSerialNumberLabel = label(vtrInfoBox, QStringLiteral("Serial Number"), inGroup(39, 336, 90, 20));
  vtrSWVersionLabel = label(vtrInfoBox, QStringLiteral("SW Version"), inGroup(39, 303, 90, 20));
  vtrHWVersionField = field(vtrInfoBox, inGroup(140, 369, 179, 22), kFieldLimit);
  vtrSWVersionField = field(vtrInfoBox, inGroup(141, 303, 179, 22), kFieldLimit);
  vtrSerialNumberField = field(vtrInfoBox, inGroup(141, 336, 179, 22), kFieldLimit);

  AddMenuHandler(QStringLiteral("CloseWindow"), [this] { return _CloseWindow_Action(); });
  Event_Open();
}

void InfoWindow::Event_Open() { RegisterInWindowMenu(); }

bool InfoWindow::_CloseWindow_Action() {
  close();
  return true;
}

void InfoWindow::showEvent(QShowEvent* event) {
  // Only the first showing is centred. A window hidden by closing and shown again is not moved
  // back over openedOver.
  if (!placed) {
    placed = true;
    CentreOver(openedOver);
  }
  SecondaryWindow::showEvent(event);
}

void InfoWindow::Event_Activate() {
  if (!mOwner) return;
  const Korvel& kv = *mOwner;
  setWindowTitle(kv.name + QStringLiteral(" Info"));

  NameField->SetShownText(kv.name);
  ModelField->SetShownText(kv.modelNumber);
  DescriptionField->SetShownText(kv.modelName);
  SerialNumberField->SetShownText(kv.serialNumber);
  HWVersionField->SetShownText(kv.hwVersion);
  SWVersionField->SetShownText(kv.swVersion);

  // A simulated device has no transport to ask.
  if (kv.simulated || !kv.myHID) {
    USBPIDField->SetShownText(QStringLiteral("N/A"));
  } else {
    // Hexadecimal in capitals, with neither prefix nor leading zeros: 2748 reads "ABC".
    USBPIDField->SetShownText(QString::number(kv.myHID->productID(), 16).toUpper());
  }

  // The order matters: a simulated device gets the simulation note even when hasVantor is set.
  if (kv.simulated)
    SoftwareUpdateNoteStatic->setText(kNoteSimulated);
  else if (kv.hasVantor)
    SoftwareUpdateNoteStatic->setText(kNoteUpdatable);
  else
    SoftwareUpdateNoteStatic->setText(kNoteNotUpdatable);

  // The co-processor's serial number decides about the group, while hasVantor decides the note
  // above, so the two are independent of each other.
  if (!kv.vantorSerialNumber.isEmpty()) {
    vtrSerialNumberField->SetShownText(kv.vantorSerialNumber);
    vtrSWVersionField->SetShownText(kv.vantorSWVersion);
    vtrHWVersionField->SetShownText(kv.vantorHWVersion);
  } else if (!vtrInfoBox->isHidden()) {
    // Once gone, the group stays gone for the window's life.
    vtrInfoBox->hide();
    // The size is fixed, so hiding the group alone would leave an empty strip below. The isHidden
    // test makes this happen once.
    setFixedSize(kWidth, kHeightWithoutCoProcessor);
  }

  // Registration with the Window menu is the listing's, on every activation.
  TakeFocusFromControls();
}
