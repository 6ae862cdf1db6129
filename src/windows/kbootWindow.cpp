/*
 * Builds a window of controls at fixed pixel positions and connects them to the static state and
 * functions of kbootModule. Edits in the four text fields go straight into that state, and the
 * button handlers start module commands, pick a file or download one; picking and downloading both
 * set the module's localFilePath. Text and status come back through Log2Console, SetStatus and
 * ShowDoneButton. ShowModal waits in a nested event loop for the hidden signal, which hideEvent
 * emits, so closing the window by button, key or menu command ends the wait.
 */
#include "kbootWindow.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextCursor>
#include <QTextEdit>

#include "app/App.h"
#include "core/FileTypes.h"
#include "core/HalvCore.h"
#include "firmware/FirmwareTemp.h"
#include "firmware/ImageDownload.h"
#include "firmware/kbootModule.h"
#include "platform/Dialogs.h"

namespace {
const QString kTitle = QStringLiteral("KBOOT Programmer");
// Each download is given this same name, so the path handed to the module does not vary with the
// address.
const QString kDownloadFileName = QStringLiteral("temp-file.s19");
// Leaves 84 of the window's 656 pixels below the page for the separator (from 573), the status
// text (from 577) and the Done button (from 585).
constexpr int kPageHeight = 572;
// The window's layout is in pixels, one unit one pixel: its fonts are too,
// so the status text and the caption fit the heights drawn for them.
constexpr int kStatusFontUnits = 40;
constexpr int kDoneFontUnits = 20;
// Any first visible line past the end shows the end.
constexpr int kConsoleScrollLine = 10000;

// Auto-default is switched off so that a button does not become the default one merely by taking
// the focus; the constructor makes DoneButton the default explicitly.
QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

// Plain text format shows the caption literally, even if it looks like markup.
QLabel* rightLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QLineEdit* field(const QString& name, QWidget* parent) {
  auto* f = new QLineEdit(parent);
  f->setObjectName(name);
  return f;
}
}  // namespace

// A floating window: it stays in front, with a close button only.
kbootWindow::kbootWindow(QWidget* parent)
    : SecondaryWindow(Lifetime::HiddenOnClose, Listing::Listed, parent,
                      Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("kbootWindow"));
  setWindowTitle(kTitle);
  resize(kWidth, kHeight);
  // The starting size is also the minimum, because the coordinates below are drawn for it: the
  // window can grow from there but not shrink until controls overlap.
  setMinimumSize(kWidth, kHeight);
  setMaximumSize(kMaxSize, kMaxSize);

  PagePanel1 = new QStackedWidget(this);
  PagePanel1->setObjectName(QStringLiteral("PagePanel1"));
  // The controls made with this page as parent are positioned relative to it; StatusLabel,
  // Separator1 and DoneButton belong to the window itself and lie below the page.
  auto* page = new QWidget(PagePanel1);
  PagePanel1->addWidget(page);
  // The second page stays empty and is never shown.
  PagePanel1->addWidget(new QWidget(PagePanel1));
  PagePanel1->setCurrentIndex(0);
  place(PagePanel1, {0, 0, kWidth, kPageHeight}, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

  ConsoleText = new QTextEdit(page);
  ConsoleText->setObjectName(QStringLiteral("ConsoleText"));
  // Pasted or dropped text loses its formatting, so the console holds plain text.
  ConsoleText->setAcceptRichText(false);
  ConsoleText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Click focus keeps a control out of the Tab chain while a mouse click can still focus it. The
  // other controls given this policy are left out of the tab order set further down for the same
  // reason.
  ConsoleText->setFocusPolicy(Qt::ClickFocus);
  place(ConsoleText, {20, 20, 760, 388}, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

  CheckKBOOT = button(QStringLiteral("CheckKBOOT"), QStringLiteral("Check KBOOT"), page);
  CheckKBOOT->setFocusPolicy(Qt::ClickFocus);
  place(CheckKBOOT, {20, 532, 143, 20}, Qt::LeftEdge | Qt::BottomEdge);

  FileSelect = button(QStringLiteral("FileSelect"), QStringLiteral("Choose File\u2026"), page);
  FileSelect->setFocusPolicy(Qt::ClickFocus);
  place(FileSelect, {678, 495, 102, 20}, Qt::RightEdge | Qt::BottomEdge);

  ProgramBtn = button(QStringLiteral("ProgramBtn"), QStringLiteral("Program Module"), page);
  place(ProgramBtn, {637, 532, 143, 20}, Qt::RightEdge | Qt::BottomEdge);

  Label3 = rightLabel(QStringLiteral("Label3"), QStringLiteral("File Path"), page);
  place(Label3, {20, 495, 100, 20}, Qt::LeftEdge | Qt::BottomEdge);
  FilePathField = field(QStringLiteral("FilePathField"), page);
  place(FilePathField, {132, 494, 534, 22}, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  Label2 = rightLabel(QStringLiteral("Label2"), QStringLiteral("HW Version"), page);
  place(Label2, {20, 442, 100, 22}, Qt::LeftEdge | Qt::BottomEdge);
  Label1 = rightLabel(QStringLiteral("Label1"), QStringLiteral("Serial Number"), page);
  place(Label1, {20, 417, 100, 20}, Qt::LeftEdge | Qt::BottomEdge);
  HWVersionField = field(QStringLiteral("HWVersionField"), page);
  place(HWVersionField, {132, 442, 122, 22}, Qt::LeftEdge | Qt::BottomEdge);
  SerialNumberField = field(QStringLiteral("SerialNumberField"), page);
  place(SerialNumberField, {132, 416, 122, 22}, Qt::LeftEdge | Qt::BottomEdge);

  ClearBtn = button(QStringLiteral("ClearBtn"), QStringLiteral("Clear Console"), page);
  ClearBtn->setFocusPolicy(Qt::ClickFocus);
  place(ClearBtn, {678, 417, 102, 20}, Qt::RightEdge | Qt::BottomEdge);

  Label4 = rightLabel(QStringLiteral("Label4"), QStringLiteral("File URL"), page);
  place(Label4, {20, 469, 100, 20}, Qt::LeftEdge | Qt::BottomEdge);
  FileURLField = field(QStringLiteral("FileURLField"), page);
  place(FileURLField, {132, 468, 534, 22}, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
  DownloadButton = button(QStringLiteral("DownloadButton"), QStringLiteral("Download"), page);
  DownloadButton->setFocusPolicy(Qt::ClickFocus);
  place(DownloadButton, {678, 469, 102, 20}, Qt::RightEdge | Qt::BottomEdge);

  ProgramBtn1 = button(QStringLiteral("ProgramBtn1"), QStringLiteral("Reset"), page);
  place(ProgramBtn1, {175, 532, 143, 20}, Qt::RightEdge | Qt::BottomEdge);

  StatusLabel = new QLabel(QStringLiteral("Starting"), this);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StatusLabel->setTextFormat(Qt::PlainText);
  QFont statusFont = StatusLabel->font();
  statusFont.setBold(true);
  statusFont.setPixelSize(kStatusFontUnits);
  StatusLabel->setFont(statusFont);
  place(StatusLabel, {20, 577, 760, 64}, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  Separator1 = new QFrame(this);
  Separator1->setObjectName(QStringLiteral("Separator1"));
  Separator1->setFrameShape(QFrame::HLine);
  Separator1->setFrameShadow(QFrame::Sunken);
  place(Separator1, {20, 573, 760, 4}, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  DoneButton = button(QStringLiteral("DoneButton"), QStringLiteral("Done"), this);
  QFont doneFont = DoneButton->font();
  doneFont.setBold(true);
  doneFont.setPixelSize(kDoneFontUnits);
  DoneButton->setFont(doneFont);
  DoneButton->setDefault(true);
  DoneButton->setFocusPolicy(Qt::ClickFocus);
  place(DoneButton, {655, 585, 132, 64}, Qt::LeftEdge | Qt::TopEdge);
  DoneButton->hide();

  // Each call places its second widget right after its first, so the pairs must stay in this order
  // to form one chain: serial number, hardware version, URL, path, Program Module, Reset.
  setTabOrder(SerialNumberField, HWVersionField);
  setTabOrder(HWVersionField, FileURLField);
  setTabOrder(FileURLField, FilePathField);
  setTabOrder(FilePathField, ProgramBtn);
  setTabOrder(ProgramBtn, ProgramBtn1);

  connect(CheckKBOOT, &QPushButton::clicked, this, &kbootWindow::CheckKBOOT_Action);
  connect(ProgramBtn1, &QPushButton::clicked, this, &kbootWindow::ProgramBtn1_Action);
  connect(ProgramBtn, &QPushButton::clicked, this, &kbootWindow::ProgramBtn_Action);
  connect(FileSelect, &QPushButton::clicked, this, &kbootWindow::FileSelect_Action);
  connect(DownloadButton, &QPushButton::clicked, this, &kbootWindow::DownloadButton_Action);
  connect(ClearBtn, &QPushButton::clicked, this, &kbootWindow::ClearBtn_Action);
  connect(DoneButton, &QPushButton::clicked, this, &kbootWindow::DoneButton_Action);
  // The fields only copy their text into the module.
  connect(SerialNumberField, &QLineEdit::textChanged, this, [](const QString& t) { kbootModule::serialNumber = t; });
  connect(HWVersionField, &QLineEdit::textChanged, this, [](const QString& t) { kbootModule::hwVersion = t; });
  connect(FileURLField, &QLineEdit::textChanged, this, [](const QString& t) { kbootModule::fileURL = t; });
  // textChanged is emitted for setText as well as for typing, so a path set by FileSelect_Action
  // passes through here too.
  connect(FilePathField, &QLineEdit::textChanged, this, [](const QString& t) { kbootModule::localFilePath = t; });

  AddMenuHandler(QStringLiteral("CloseWindow"), [this] { return _CloseWindow_Action(); });
  // Comes last because it clears the focus, which needs the controls to exist.
  Event_Open();
}

void kbootWindow::Event_Open() {
  // Listed while still hidden: the module may show it later, or never.
  RegisterInWindowMenu();
  ClearFocus();
}

// The rectangle is in the parent's coordinates and is meant for the starting size of 800 by 656;
// the edges then decide how the control follows a resize.
void kbootWindow::place(QWidget* control, const QRect& at, Qt::Edges edges) {
  control->setGeometry(at);
  KeepToEdges(control, edges);
}

void kbootWindow::Log2Console(const QString& text) {
  // textCursor() returns a copy, so moving it to the end leaves the user's selection untouched
  // during the insertion and the new text does not replace what is selected. Setting it back
  // afterwards drops that selection and puts the caret at the end.
  QTextCursor end = ConsoleText->textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  ConsoleText->setTextCursor(end);
  QScrollBar* bar = ConsoleText->verticalScrollBar();
  // The scroll bar counts pixels, so the line number is multiplied by the line height. With a line
  // spacing of 15 the target is 150000, and any smaller maximum wins, which is the end of the
  // text.
  bar->setValue(std::min(bar->maximum(), kConsoleScrollLine * ConsoleText->fontMetrics().lineSpacing()));
}

void kbootWindow::SetStatus(const QString& text) { StatusLabel->setText(text); }

void kbootWindow::RedrawNow() {
  // repaint() paints before it returns, whereas update() would wait for the event loop. A hidden
  // window has nothing to paint.
  if (isVisible()) repaint();
}

// Showing the button also arms the Return key, since keyReleaseEvent tests whether it is visible.
void kbootWindow::ShowDoneButton(const QString& caption) {
  DoneButton->setText(caption);
  DoneButton->show();
}

void kbootWindow::ClearFocus() {
  // focusWidget() is null when no child has been given the focus.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void kbootWindow::ShowModal() {
  // Qt applies a change of modality when a window is next shown, so it is set before the window is
  // brought up.
  setWindowModality(Qt::ApplicationModal);
  BringToFront();
  // The window may be deleted while the loop runs. The destroyed signal then ends the loop, and
  // this pointer turns null so that the last line does not touch a dead object.
  QPointer<kbootWindow> self(this);
  QEventLoop loop;
  connect(this, &kbootWindow::hidden, &loop, &QEventLoop::quit);
  connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
  // If the window did not come up, no hidden signal would follow and the loop would not end, so it
  // is skipped.
  if (isVisible()) loop.exec();
  if (self) setWindowModality(Qt::NonModal);
}

void kbootWindow::CheckKBOOT_Action() { kbootModule::performBLHostCommand(kbootModule::CheckCommand()); }

void kbootWindow::ProgramBtn1_Action() { kbootModule::performBLHostCommand(kbootModule::ResetCommand()); }

void kbootWindow::ProgramBtn_Action() { kbootModule::mfgProgramModule(); }

void kbootWindow::FileSelect_Action() {
  const QString chosen = Dialogs::instance().openFile(QString(), {FileTypes::s19Type().nameFilter()});
  // A cancelled dialog gives an empty name; that and a file that does not exist leave the module
  // and the field as they were.
  if (chosen.isEmpty() || !QFileInfo::exists(chosen)) return;
  // Set directly as well as through the field, because setText emits nothing when the text is
  // unchanged. After a download the module points at the temporary file while the field may still
  // show the old path; choosing that old file again must still take effect.
  kbootModule::localFilePath = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());
  FilePathField->setText(kbootModule::localFilePath);
}

void kbootWindow::DownloadButton_Action() {
  // Copied before the fetch, so the log line and the message name the address that was tried even
  // if the field is edited meanwhile.
  const QString address = kbootModule::fileURL;
  const QString target = FirmwareTemp::filePath(kDownloadFileName);
  QString why;
  if (ImageDownload::Fetch(address, target, &why)) {
    // The path field keeps its text; the next program run takes the download.
    kbootModule::localFilePath = QDir::toNativeSeparators(target);
    return;
  }
  // On failure localFilePath keeps its earlier value. The reason goes to the log, while the user
  // is told just the address.
  HalvCore::Log(3, QStringLiteral("kbootWindow.DownloadButton(): ") + address + QStringLiteral(": ") + why);
  Dialogs::message(QStringLiteral("KBOOT Programmer: Failed to download ") + address);
}

void kbootWindow::ClearBtn_Action() { ConsoleText->clear(); }

void kbootWindow::DoneButton_Action() {
  close();
  // The list is rebuilt after the window has been closed, and skipped when there is no application
  // object.
  if (App* app = theApp()) app->RebuildList();
}

bool kbootWindow::_CloseWindow_Action() {
  close();
  return true;
}

void kbootWindow::hideEvent(QHideEvent* event) {
  // The base class handles the event first, so it has finished by the time ShowModal's loop is
  // told to quit.
  SecondaryWindow::hideEvent(event);
  emit hidden();
}

void kbootWindow::keyReleaseEvent(QKeyEvent* event) {
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Return closes only once a run has ended; it rebuilds no device list.
  if (isReturn && DoneButton->isVisible()) {
    close();
    return;
  }
  SecondaryWindow::keyReleaseEvent(event);
}

bool kbootWindow::Event_MouseDown(const QPoint&) {
  // A press on the window takes the caret out of a field; returning false lets the press carry on.
  ClearFocus();
  return false;
}
