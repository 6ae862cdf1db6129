/*
 * Shows one software update from choosing the file to leaving, and passes the user's choices on to
 * ProgramFirmware, which holds the file and does the work. At most one window is current:
 * instance() makes and shows it on demand, and Leave() gives it up. The buttons only call
 * ProgramFirmware; the progress, log and running or finished states are set through methods of
 * their own. Every way of closing goes through the exit button, and the window really closes only
 * once Leave() has set the leaving flag.
 */
#include "LoadSoftwareWindow.h"

#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <climits>

#include "app/AppImages.h"
#include "firmware/ProgramFirmware.h"

namespace {
// The current window, or null. A QPointer clears itself when the window is destroyed, so a stale
// address is never handed out.
QPointer<LoadSoftwareWindow> theWindow;

constexpr int kSmallPointSize = 11;
constexpr int kHeadingPointSize = 12;
constexpr int kLogPointSize = 10;
constexpr int kDeviceFieldLimit = 19;
constexpr int kPercent = 100;

QLabel* label(const QString& name, const QString& text, QWidget* parent, const QRect& at,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(at);
  l->setAlignment(align);
  return l;
}

// A point size of 0 keeps the widget's own size, as the two bold headings need. Bold and italic
// are set either way, so leaving them out turns them off.
void styleFont(QWidget* w, int pointSize, bool bold = false, bool italic = false) {
  QFont f = w->font();
  if (pointSize > 0) f.setPointSize(pointSize);
  f.setBold(bold);
  f.setItalic(italic);
  w->setFont(f);
}

// The limit is on typing only: the device's texts are shown whole.
KVTextField* deviceField(const QString& name, QWidget* parent, const QRect& at) {
  auto* f = new KVTextField(parent);
  f->setObjectName(name);
  f->setGeometry(at);
  f->setReadOnly(true);
  f->SetTypingLimit(kDeviceFieldLimit);
  return f;
}

QFrame* separator(const QString& name, QWidget* parent, const QRect& at) {
  auto* s = new QFrame(parent);
  s->setObjectName(name);
  s->setFrameShape(QFrame::HLine);
  s->setFrameShadow(QFrame::Sunken);
  s->setGeometry(at);
  return s;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent, const QRect& at) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(at);
  // Return presses only the window's default button, never the focused one.
  b->setAutoDefault(false);
  return b;
}
}  // namespace

LoadSoftwareWindow* LoadSoftwareWindow::instance() {
  if (!theWindow) {
    theWindow = new LoadSoftwareWindow();
    theWindow->show();
  }
  return theWindow;
}

// Unlike instance(), this never makes a window; the caller must expect null.
LoadSoftwareWindow* LoadSoftwareWindow::existing() { return theWindow; }

// No close box: the exit button is the one way out.
LoadSoftwareWindow::LoadSoftwareWindow()
    : SecondaryWindow(Lifetime::ClosedForGood, Listing::NotListed, nullptr,
                      Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("LoadSoftwareWindow"));
  setWindowTitle(QStringLiteral("Update Software"));
  setFixedSize(kWidth, kHeight);

  Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setGeometry(10, 213, 460, 18);
  Progress->setRange(0, kPercent);
  Progress->setValue(0);
  Progress->setTextVisible(false);
  // Starts left of the window's edge, where the excess is clipped, so the line reaches the edge
  // without a gap.
  Separator1 = separator(QStringLiteral("Separator1"), this, {-33, 196, 513, 5});

  MSFIcon = new QLabel(this);
  MSFIcon->setObjectName(QStringLiteral("MSFIcon"));
  MSFIcon->setGeometry(10, 156, 32, 32);
  MSFIcon->setPixmap(AppImages::Get(QStringLiteral("ModuleSoftwareFile_32")));
  // The icon takes no input, yet is drawn as it is: a disabled label would
  // draw it greyed.
  MSFIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  MSFIcon->setFocusPolicy(Qt::NoFocus);

  SoftwareFileField = new QLineEdit(this);
  SoftwareFileField->setObjectName(QStringLiteral("SoftwareFileField"));
  SoftwareFileField->setGeometry(50, 162, 195, 22);
  SoftwareFileField->setReadOnly(true);
  SoftwareFileField->setFocusPolicy(Qt::NoFocus);
  ChooseFileButton = button(QStringLiteral("ChooseFileButton"), QStringLiteral("Choose File\u2026"), this, {259, 163, 117, 20});

  CurrentSoftwareStatic = label(QStringLiteral("CurrentSoftwareStatic"), QStringLiteral("Current Software"), this, {10, 6, 121, 20});
  styleFont(CurrentSoftwareStatic, 0, true);
  SWVersionField = deviceField(QStringLiteral("SWVersionField"), this, {358, 72, 112, 22});
  SWVersionLabel = label(QStringLiteral("SWVersionLabel"), QStringLiteral("SW Version"), this, {251, 72, 95, 20},
                         Qt::AlignRight | Qt::AlignVCenter);
  ModelField = deviceField(QStringLiteral("ModelField"), this, {96, 38, 128, 22});
  NameLabelText = label(QStringLiteral("NameLabelText"), QStringLiteral("Model"), this, {41, 38, 43, 20},
                        Qt::AlignRight | Qt::AlignVCenter);
  SerialNumberField = deviceField(QStringLiteral("SerialNumberField"), this, {358, 38, 112, 22});
  SerialNumberLabel = label(QStringLiteral("SerialNumberLabel"), QStringLiteral("Serial Number"), this, {251, 38, 95, 20},
                            Qt::AlignRight | Qt::AlignVCenter);
  HWVersionField = deviceField(QStringLiteral("HWVersionField"), this, {97, 72, 128, 22});
  HWVersionLabel = label(QStringLiteral("HWVersionLabel"), QStringLiteral("HW Version"), this, {10, 72, 75, 20},
                         Qt::AlignRight | Qt::AlignVCenter);
  Separator2 = separator(QStringLiteral("Separator2"), this, {-33, 106, 531, 2});
  NewSoftwareStatic = label(QStringLiteral("NewSoftwareStatic"), QStringLiteral("New Software"), this, {10, 111, 121, 20});
  styleFont(NewSoftwareStatic, 0, true);
  SelectFileText = label(QStringLiteral("SelectFileText"), QStringLiteral("Choose a module software file (.msf) file to load."),
                         this, {10, 130, 460, 20});
  styleFont(SelectFileText, kSmallPointSize, false, true);
  StatusTextStatic = label(QStringLiteral("StatusTextStatic"), QStringLiteral("Status"), this, {10, 233, 200, 20});
  styleFont(StatusTextStatic, kSmallPointSize);

  LoadSoftwareButton = button(QStringLiteral("LoadSoftwareButton"), QStringLiteral("Load Software\u2026"), this, {341, 263, 129, 20});
  // Stays off until ChooseFileButton_Action has a file that was both loaded and parsed.
  LoadSoftwareButton->setEnabled(false);
  ExitButton = button(QStringLiteral("ExitButton"), QStringLiteral("Cancel"), this, {242, 263, 87, 20});
  // Being the default is what keyPressEvent looks at for Return; ShowRunning takes it away and
  // ShowFinished gives it back.
  ExitButton->setDefault(true);
  // The window opens with its default button holding the focus, so that the
  // space bar presses it as Return does.
  ExitButton->setFocus();

  StaticText1 = label(QStringLiteral("StaticText1"), QStringLiteral("Update Progress"), this, {10, 292, 120, 20});
  styleFont(StaticText1, kHeadingPointSize);
  LogField = new QPlainTextEdit(this);
  LogField->setObjectName(QStringLiteral("LogField"));
  LogField->setGeometry(10, 314, 460, 187);
  LogField->setReadOnly(true);
  LogField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  LogField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without focus the log takes no keys, so Return and Escape keep their meaning for the window.
  LogField->setFocusPolicy(Qt::NoFocus);
  styleFont(LogField, kLogPointSize);
  ProgressTextStatic = label(QStringLiteral("ProgressTextStatic"), QStringLiteral("Progress"), this, {245, 233, 225, 20},
                             Qt::AlignRight | Qt::AlignVCenter);
  styleFont(ProgressTextStatic, kSmallPointSize);

  connect(ChooseFileButton, &QPushButton::clicked, this, &LoadSoftwareWindow::ChooseFileButton_Action);
  connect(LoadSoftwareButton, &QPushButton::clicked, this, &LoadSoftwareWindow::LoadSoftwareButton_Action);
  connect(ExitButton, &QPushButton::clicked, this, &LoadSoftwareWindow::ExitButton_Action);
  Event_Open();
}

// Replaces the placeholder captions the constructor gave the two status lines, so it must run
// after they are made.
void LoadSoftwareWindow::Event_Open() {
  StatusTextStatic->setText(QStringLiteral("Select a firmware file to begin."));
  ProgressTextStatic->clear();
}

void LoadSoftwareWindow::ShowDevice(const QString& model, const QString& serial, const QString& hw, const QString& sw) {
  ModelField->SetShownText(model);
  SerialNumberField->SetShownText(serial);
  HWVersionField->SetShownText(hw);
  SWVersionField->SetShownText(sw);
}

void LoadSoftwareWindow::AppendLog(const QString& line) {
  // The log is kept with carriage returns between lines and none at the end: "A" then "B" gives
  // "A\rB". While the text is still empty, a line replaces it, so empty lines at the start leave
  // no trace.
  logText = logText.isEmpty() ? line : logText + QLatin1Char('\r') + line;
  // The area shows each carriage return as a line break; it is not scrolled.
  LogField->setPlainText(QString(logText).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void LoadSoftwareWindow::SetProgressValue(qint64 percent) {
  // -1 means the amount of work is unknown: with minimum and maximum both 0, Qt draws a busy
  // indicator instead of a share.
  if (percent == -1) {
    Progress->setMaximum(0);
    return;
  }
  // Restores the 0 to 100 range after a busy spell. Qt ignores a value outside the range, so 150
  // leaves the bar as it was. The clamp keeps the narrowing from wrapping: 4294967346 would
  // otherwise turn into 50 and look like real progress.
  Progress->setMaximum(kPercent);
  Progress->setValue(static_cast<int>(std::clamp<qint64>(percent, INT_MIN, INT_MAX)));
}

// The exit button is left enabled or disabled as it was but is no longer the default, so Return
// does nothing during the update, while Escape still presses the button if it is enabled.
void LoadSoftwareWindow::ShowRunning() {
  ExitButton->setDefault(false);
  ChooseFileButton->setEnabled(false);
  LoadSoftwareButton->setEnabled(false);
}

// Both file buttons stay off, so this window serves one update only. The exit button is enabled
// here in case it was off; without that, neither a key nor a close request could leave the window.
void LoadSoftwareWindow::ShowFinished() {
  ExitButton->setText(QStringLiteral("Done"));
  ExitButton->setEnabled(true);
  ExitButton->setDefault(true);
  LoadSoftwareButton->setEnabled(false);
  ChooseFileButton->setEnabled(false);
}

void LoadSoftwareWindow::ChooseFileButton_Action() {
  // A cancelled or refused choice leaves no file to load: "Load Software…"
  // must not start an update on what is no longer held.
  if (!ProgramFirmware::LoadFile() || !ProgramFirmware::ParseFile()) {
    SoftwareFileField->clear();
    LoadSoftwareButton->setEnabled(false);
    return;
  }
  // Only the name is shown, without its folders: "/updates/a.msf" reads "a.msf".
  SoftwareFileField->setText(QFileInfo(ProgramFirmware::softwareFile).fileName());
  LoadSoftwareButton->setEnabled(true);
}

// No control changes here; ShowRunning is what locks the buttons.
void LoadSoftwareWindow::LoadSoftwareButton_Action() { ProgramFirmware::StartProgram(); }

// The same call serves the button as "Cancel" and as "Done"; the window does not close itself here
// but waits for Leave().
void LoadSoftwareWindow::ExitButton_Action() { ProgramFirmware::Cancel(); }

void LoadSoftwareWindow::Leave() {
  // Must be set before close(), or Event_CancelClose would press the exit button again and refuse
  // the close. The comparison below keeps a late call on an old window from dropping a newer one.
  leaving = true;
  // Gone for the engine at once; the next update makes a fresh window.
  if (theWindow == this) theWindow = nullptr;
  close();
}

// Returns true to refuse the close. A request from outside is turned into a press of the exit
// button; if that press leads to Leave() before it returns, leaving is set and the close goes on.
// If the button is disabled, or the press does not end in Leave(), the window stays open.
bool LoadSoftwareWindow::Event_CancelClose(bool) {
  // The exit button's engine call leaves through Leave(), whose own close
  // cannot run inside this one: the close under way is then let through.
  if (!leaving && ExitButton->isEnabled()) ExitButton->click();
  return !leaving;
}

void LoadSoftwareWindow::keyPressEvent(QKeyEvent* event) {
  // Escape presses the exit button even when it is not the default. With the button disabled the
  // key is still swallowed and does not reach the base class.
  if (event->matches(QKeySequence::Cancel)) {
    if (ExitButton->isEnabled()) ExitButton->click();
    return;
  }
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (isReturn) {
    // Return and the keypad's Enter need the button to be both default and enabled; otherwise they
    // are swallowed, so a stray Return cannot cancel a running update.
    if (ExitButton->isDefault() && ExitButton->isEnabled()) ExitButton->click();
    return;
  }
  SecondaryWindow::keyPressEvent(event);
}
