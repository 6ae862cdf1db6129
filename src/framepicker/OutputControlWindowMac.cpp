/*
 * Builds a fixed-size window of controls and turns the user's actions on them into changes of the
 * application's state and messages to the device. In the other direction UpdateControls shows that
 * state, and it does so without sending anything, so the two directions do not feed each other. A
 * register button has two meanings decided by time: one timer and the flag regSetSingle, shared by
 * the press, release and timer handlers, tell a click that recalls from a hold that stores. The
 * controls and the timer must exist before Event_Open runs, because it uses both.
 */
#include "OutputControlWindowMac.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include "App.h"
#include "Framepicker.h"
#include "KorvelIPC.h"
#include "core/PrefManager.h"
#include "platform/MsTimer.h"
#include "platform/Screens.h"

namespace {
const QString kTitle = QStringLiteral("Framepicker");
const QString kLockPref = QStringLiteral("selectFrameLock");
constexpr int kSystemPointSize = 11;

// The comparison ignores case, and any text other than "locked" counts as unlocked.
bool lockedByPref() {
  return PrefManager::GetPref(kLockPref).compare(QStringLiteral("locked"), Qt::CaseInsensitive) == 0;
}

// The layout's sizes are in points of a 72-dpi screen, where a point is a
// pixel; fonts are sized the same way so captions fit their controls here too.
QFont systemFont(int pointSize, bool bold) {
  QFont font;
  font.setPixelSize(pointSize);
  font.setBold(bold);
  return font;
}

// The register row: left edges of the buttons, 33 x 30 at top 18; each bar
// sits 4 to the right of its button, 25 x 6 at top 52.
constexpr std::array<int, OutputControlWindowMac::kRegisters> kPresetLefts{296, 337, 379, 420, 462, 503, 544, 586};
constexpr int kPresetTop = 18;
constexpr int kPresetWidth = 33;
constexpr int kPresetHeight = 30;
constexpr int kIndicatorInset = 4;
constexpr int kIndicatorTop = 52;
constexpr int kIndicatorWidth = 25;
constexpr int kIndicatorHeight = 6;

// A row's place in the table below is also the button's id and the aspect code stored and sent: 0
// for 4:3, 1 for Manual, 2 for 16:9. Reordering the rows would change what the codes mean.
struct AspectRow {
  const char* caption;
  int left, top, width, height;
};
// In window coordinates; the group box at (105, 18) holds them.
constexpr std::array<AspectRow, 3> kAspectButtons{{
    {"4:3", 113, 24, 43, 18},
    {"Manual", 160, 24, 64, 18},
    {"16:9", 228, 24, 48, 18},
}};
constexpr QRect kAspectGroup(105, 18, 178, 30);
}  // namespace

// The index counts from 0, the caption from 1. Without a focus policy the button stays out of the
// tab order and a click on it takes no keyboard focus.
PresetButton::PresetButton(int index, const QString& caption, OutputControlWindowMac* window)
    : QPushButton(caption, window), index(index), window(window) {
  setFocusPolicy(Qt::NoFocus);
  setFont(systemFont(12, true));
}

// Press and release belong to the window's handlers alone, which show the
// button pressed and released themselves.
void PresetButton::mousePressEvent(QMouseEvent* event) {
  // A left press does not reach QPushButton, so the button emits no clicked signal of its own;
  // other mouse buttons keep the standard handling.
  if (event->button() != Qt::LeftButton) return QPushButton::mousePressEvent(event);
  if (window->PresetButton_MouseDown(index)) event->accept();
}

void PresetButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QPushButton::mouseReleaseEvent(event);
  if (window->PresetButton_MouseUp(index)) event->accept();
}

PresetIndicator::PresetIndicator(QWidget* parent) : QWidget(parent) {}

// An unchanged colour causes no repaint, which matters because UpdateControls sets all bars each
// time it has a register mask.
void PresetIndicator::setFillColor(QRgb color) {
  if (fill == color) return;
  fill = color;
  update();
}

void PresetIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(kBorder));
  // Leaves a border one pixel wide: a bar of 25 x 6 gets a filled inside of 23 x 4.
  painter.fillRect(rect().adjusted(1, 1, -1, -1), QColor(fill));
}

OutputControlWindowMac::OutputControlWindowMac(QWidget* parent)
    : OutputControlWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                      Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) {
  setWindowTitle(kTitle);
  setFixedSize(kWidth, kHeight);
  setFont(systemFont(kSystemPointSize, false));
  buildControls();
  // The callback is in place before a press can start the timer.
  RegSetTimer = MsTimer::create();
  RegSetTimer->setCallback([this] { RegSetTimer_Action(); });
  Event_Open();
}

OutputControlWindowMac::~OutputControlWindowMac() = default;

void OutputControlWindowMac::buildControls() {
  // Made in the layout's order, which is also the stacking order.
  AspectGroup = new QGroupBox(this);
  AspectGroup->setGeometry(kAspectGroup);
  AspectGroup->setFont(systemFont(kSystemPointSize, true));
  aspectButtons = new QButtonGroup(this);
  for (int i = 0; i < int(kAspectButtons.size()); ++i) {
    const AspectRow& row = kAspectButtons[i];
    auto* button = new QRadioButton(QString::fromLatin1(row.caption), AspectGroup);
    button->setFont(systemFont(kSystemPointSize, false));
    // The table holds window coordinates but the button is a child of the group box, so the box's
    // corner is taken off: 16:9 at (228, 24) lands at (123, 6) inside it.
    button->setGeometry(row.left - kAspectGroup.left(), row.top - kAspectGroup.top(), row.width, row.height);
    aspectButtons->addButton(button, i);
    AspectButton[i] = button;
    // A click of the user; a selection made by UpdateControls sends nothing.
    connect(button, &QRadioButton::clicked, this, [this, i] { AspectButton_Action(i); });
  }

  FullScreenButton = new QPushButton(QStringLiteral("Full Screen"), this);
  FullScreenButton->setGeometry(631, 6, 78, 18);
  FullScreenButton->setAutoDefault(false);
  connect(FullScreenButton, &QPushButton::clicked, this, [this] { FullScreenButton_Action(); });

  auto makePreset = [this](int i) {
    auto* button = new PresetButton(i, QString::number(i + 1), this);
    button->setGeometry(kPresetLefts[i], kPresetTop, kPresetWidth, kPresetHeight);
    if (i == 0) {
      // The first button alone draws its white background.
      QPalette palette = button->palette();
      palette.setColor(QPalette::Button, Qt::white);
      button->setPalette(palette);
    }
    presetButtons[i] = button;
  };
  auto makeIndicator = [this](int i) {
    auto* bar = new PresetIndicator(this);
    bar->setGeometry(kPresetLefts[i] + kIndicatorInset, kIndicatorTop, kIndicatorWidth, kIndicatorHeight);
    presetIndicators[i] = bar;
  };
  // The registers are made in two runs, 0 to 4 here and 5 to 7 further down, with labels and the
  // check box between them. Merging the loops would change the stacking order.
  for (int i = 0; i < 5; ++i) makePreset(i);

  StaticText1 = new QLabel(QStringLiteral("Memory Registers"), this);
  StaticText1->setGeometry(296, -2, 132, 20);
  StaticText1->setFont(systemFont(kSystemPointSize, true));
  StaticText2 = new QLabel(QStringLiteral("Aspect Ratio"), this);
  StaticText2->setGeometry(105, -2, 100, 20);
  StaticText2->setFont(systemFont(kSystemPointSize, true));

  for (int i = 0; i < 5; ++i) makeIndicator(i);

  LockControl = new QCheckBox(QStringLiteral("Ignore Clicks"), this);
  LockControl->setGeometry(7, 24, 90, 18);
  connect(LockControl, &QCheckBox::clicked, this, [this] { LockControl_Action(); });

  bvLabel = new QLabel(QStringLiteral("build version"), this);
  bvLabel->setGeometry(7, 45, 100, 20);
  bvLabel->setFont(systemFont(9, false));
  QPalette grey = bvLabel->palette();
  grey.setColor(QPalette::WindowText, QColor(0x777777));
  bvLabel->setPalette(grey);

  for (int i = 5; i < kRegisters; ++i) makePreset(i);
  for (int i = 5; i < kRegisters; ++i) makeIndicator(i);

  OptionsButton = new QPushButton(QStringLiteral("Options"), this);
  OptionsButton->setGeometry(631, 32, 78, 18);
  OptionsButton->setAutoDefault(false);
  connect(OptionsButton, &QPushButton::clicked, this, [this] { OptionsButton_Action(); });

  StaticText3 = new QLabel(QStringLiteral("Hold to Set"), this);
  StaticText3->setGeometry(487, -2, 132, 20);
  StaticText3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  // The register buttons are left out because they accept no focus.
  setTabOrder(AspectButton[0], AspectButton[1]);
  setTabOrder(AspectButton[1], AspectButton[2]);
  setTabOrder(AspectButton[2], FullScreenButton);
  setTabOrder(FullScreenButton, LockControl);
  setTabOrder(LockControl, OptionsButton);
}

void OutputControlWindowMac::Event_Open() {
  bvLabel->setText(QStringLiteral("v") + QString::number(App::NonReleaseVersion));
  // Without a stored position the window goes to the lower right corner of the first screen,
  // kDefaultInset away from both edges. With no screen listed it stays where it is.
  if (!PrefManager::GetWindowPosition(this, true)) {
    const QVector<Screens::Screen> screens = Screens::list();
    if (!screens.isEmpty()) {
      const QRect screen = screens.first().full;
      move(screen.left() + screen.width() - width() - kDefaultInset,
           screen.top() + screen.height() - height() - kDefaultInset);
    }
  }
  RegSetTimer->stop();
  regSetSingle = false;
  UpdateControls();
  clearFocus();
}

void OutputControlWindowMac::UpdateControls() {
  const App* app = theApp();
  // The preference can only turn the box on here; the user turns it off.
  if (lockedByPref()) LockControl->setChecked(true);
  // A code the device sent that names no button selects none.
  if (app->aspect >= 0 && app->aspect < qint64(AspectButton.size()) && !AspectButton[app->aspect]->isChecked())
    AspectButton[app->aspect]->setChecked(true);
  // The second byte is a bit mask with bit 0 for register 1: 0x05 lights the bars of registers 1
  // and 3 and darkens the others. With fewer than two bytes the bars keep their colours.
  if (app->activeRegister && app->activeRegister->size() >= 2) {
    const quint8 mask = static_cast<quint8>(app->activeRegister->at(1));
    for (int i = 0; i < kRegisters; ++i)
      presetIndicators[i]->setFillColor(mask & (1u << i) ? PresetIndicator::kLit : PresetIndicator::kUnlit);
  }
}

void OutputControlWindowMac::AspectButton_Action(int index) {
  // Stored first, because SendSelection takes the aspect from the application and not from the
  // button.
  theApp()->aspect = index;
  KorvelIPC::SendSelection();
  clearFocus();
}

void OutputControlWindowMac::FullScreenButton_Action() { KorvelIPC::SendFullScreen(); }

bool OutputControlWindowMac::PresetButton_MouseDown(int index) {
  // True means that the press still counts as a click; the timer's handler clears it once the
  // button has been held long enough.
  regSetSingle = true;
  RegSetTimer->start(kRegSetPeriodMs, false);
  // More than a matter of looks: RegSetTimer_Action finds the register to store by asking which
  // button is down.
  presetButtons[index]->setDown(true);
  return true;
}

bool OutputControlWindowMac::PresetButton_MouseUp(int index) {
  RegSetTimer->stop();
  if (regSetSingle) {
    // Released before the timer fired: a click recalls the register. The
    // overlay stays hidden until the recalled status has settled.
    App* app = theApp();
    if (app->myFramepicker) app->myFramepicker->Hide();
    // From here on screenSelectResponse holds status frames until one has repeated often enough.
    // The count starts at 0 so that repeats from before the recall do not shorten the wait.
    KorvelIPC::msgRepeatCount = 0;
    KorvelIPC::listenStatus = 1;
    KorvelIPC::SendRegisterRecall(index + 1);
  }
  // After a hold the flag is already false, so the release sends nothing and only stops the timer
  // and lets the button up.
  regSetSingle = false;
  presetButtons[index]->setDown(false);
  return true;
}

// Sends the store message for the button held down, index 2 as register 3. Clearing the flag
// afterwards keeps the coming release from recalling the register just stored.
void OutputControlWindowMac::RegSetTimer_Action() {
  for (PresetButton* button : presetButtons)
    if (button->isDown()) KorvelIPC::SendRegisterSet(button->index + 1);
  regSetSingle = false;
}

void OutputControlWindowMac::LockControl_Action() {
  App* app = theApp();
  if (!app->myFramepicker) return;
  if (LockControl->isChecked()) {
    // Locking keeps the existing overlay and changes it in place; unlocking, below, replaces it.
    PrefManager::SetPref(kLockPref, QStringLiteral("locked"));
    app->myFramepicker->setIgnoreMouseClicks(true);
    app->myFramepicker->setAlpha(kLockedAlpha);
    app->myFramepicker->Refresh();
    return;
  }
  // A fresh overlay, which takes clicks since the preference no longer says locked.
  app->myFramepicker->Close();
  app->myFramepicker = nullptr;
  // Must be written before the overlay is made. It also keeps the box off: while the preference
  // says locked, the next UpdateControls would check it again.
  PrefManager::SetPref(kLockPref, QStringLiteral("unlocked"));
  app->InitMyFramepicker();
  // Making the overlay can fail to give one, so the pointer is tested again before it is drawn.
  if (!app->myFramepicker) return;
  app->myFramepicker->DrawFrame();
  app->myFramepicker->UpdateShow();
}

void OutputControlWindowMac::OptionsButton_Action() { KorvelIPC::SendAppShowPrefsWindow(); }

// Hides QWidget's function of the same name and takes the focus from whichever child holds it. The
// call goes through a QWidget pointer, so it reaches Qt's version and does not recurse.
void OutputControlWindowMac::clearFocus() {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void OutputControlWindowMac::changeEvent(QEvent* event) {
  OutputControlWindow::changeEvent(event);
  // Activating a window can give the focus back to the child that had it last, so it is removed
  // here again.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) clearFocus();
}

// A press that reaches the window itself, beside the controls, also drops the focus.
void OutputControlWindowMac::mousePressEvent(QMouseEvent* event) {
  clearFocus();
  OutputControlWindow::mousePressEvent(event);
}

void OutputControlWindowMac::enterEvent(QEnterEvent* event) {
  App::SetMouseCursor(Qt::ArrowCursor);
  OutputControlWindow::enterEvent(event);
}

void OutputControlWindowMac::moveEvent(QMoveEvent* event) {
  OutputControlWindow::moveEvent(event);
  // Only the user's moves of the shown window: the opening placement is not a choice.
  if (isVisible()) PrefManager::SetWindowPosition(this, true);
}

// Closing this window ends the whole program. The position is stored first, even if the window was
// never moved.
void OutputControlWindowMac::closeEvent(QCloseEvent* event) {
  PrefManager::SetWindowPosition(this, true);
  event->accept();
  theApp()->Quit(0);
}

void OutputControlWindowMac::resizeEvent(QResizeEvent* event) {
  OutputControlWindow::resizeEvent(event);
  // The maximum size equals the fixed size set in the constructor, so any other size is put back.
  // The resize event this causes finds the sizes equal, which ends the recursion after one step.
  if (width() != maximumWidth() || height() != maximumHeight()) resize(maximumWidth(), maximumHeight());
}
