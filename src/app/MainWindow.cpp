/*
 * Assembles the main window and links its menus, toolbar and device list to the application
 * object's devices. The constructor installs the menu bar first, because binding handlers and
 * finding the Window menu rely on it. List rows carry only a device ID as their tag, and a device
 * is looked up by that ID whenever a row is used. Toolbar clicks are routed by object name, while
 * context menu entries go through the menu bar's dispatcher. The two ways of closing share
 * appQuitting, so a close event during shutdown saves the frame without asking to quit again.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QThread>

#include "App.h"
#include "KVListBox.h"
#include "MainMenu.h"
#include "MainToolbar.h"
#include "core/Exceptions.h"
#include "core/HalvCore.h"
#include "core/HalvCoreGUI.h"
#include "core/PrefManager.h"
#include "core/WindowExtensions.h"
#include "core/WindowMenuManager.h"
#include "device/link/Korvel.h"
#include "platform/Dialogs.h"
#include "platform/InputState.h"
#include "platform/Screens.h"
#include "platform/WindowFrame.h"

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
// The registry entry read by the pre-release crash test; far past any real list.
constexpr qsizetype kCrashTestIndex = 500;

// A device's name inside a menu text: "&" would otherwise mark an access key.
QString menuSafe(const QString& text) {
  // Works on a copy, since the replacement changes the string in place. A device called "A&B"
  // becomes "A&&B", which a menu shows as "A&B".
  QString safe = text;
  return safe.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Gives nullptr when the bar has no item of that name. The two helpers below test for it, so an
// unmatched name changes nothing.
QAction* barItem(const char* name) { return MainMenu::Item(QString::fromLatin1(name)); }

void setItemText(const char* name, const QString& text) {
  if (QAction* item = barItem(name)) item->setText(text);
}

void enableItem(const char* name, bool enabled = true) {
  if (QAction* item = barItem(name)) item->setEnabled(enabled);
}

// The content under the toolbar. It keeps the device list as high as itself;
// device panels keep their own distances to its edges. A press on its bare
// background (no control under the pointer) goes to the window.
class MainContent : public QWidget {
 public:
  MainContent(QWidget* parent, std::function<void(Qt::KeyboardModifiers)> mouseDown)
      : QWidget(parent), mouseDown(std::move(mouseDown)) {}
  // Null until the window's constructor assigns it, hence the test in resizeEvent. Once set, its
  // geometry follows each resize of the content.
  QWidget* list = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    if (list) list->setGeometry(0, 0, MainWindow::kListWidth, height());
    QWidget::resizeEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A press that a child control ignores is passed up to this widget too. The child test keeps
    // such presses from counting as clicks on the background.
    if (childAt(event->position().toPoint()) == nullptr && mouseDown) mouseDown(event->modifiers());
    QWidget::mousePressEvent(event);
  }

 private:
  std::function<void(Qt::KeyboardModifiers)> mouseDown;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(QStringLiteral("Korvel Control"));
  // A document window that can be closed and minimised, not maximised.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  setMenuBar(MainMenu::instance());

  myToolbar = new MainToolbar(this);
  addToolBar(Qt::TopToolBarArea, myToolbar);
  connect(myToolbar, &QToolBar::actionTriggered, this,
          [this](QAction* item) { myToolbar_Action(myToolbar, item); });

  auto* content = new MainContent(this, [this](Qt::KeyboardModifiers modifiers) { Event_MouseDown(modifiers); });
  // Within the window class the plain name means the member, so the type has to be written with
  // the global qualifier.
  KVListBox = new ::KVListBox(content);
  content->list = KVListBox;
  KVListBox->setGeometry(0, 0, kListWidth, kMinHeight);
  KVListBox->constructContextualMenu = [this](QMenu* base, int x, int y) {
    return KVListBox_ConstructContextualMenu(base, x, y);
  };
  // The content is the window's fixed-width area of at least 1000 x 572; the
  // bars above it add to the window's height.
  content->setMinimumSize(kWidth, kMinHeight);
  // Together with the minimum size this pins the content to exactly 1000 wide, while its height
  // stays free to grow.
  content->setMaximumWidth(kWidth);
  setCentralWidget(content);

  AddMenuHandlers();

  // The Window menu lives in this window's bar; its manager is pointed at it
  // when the bar is new.
  QMenu* windowMenu = MainMenu::Menu(QStringLiteral("WindowMenu"));
  // Compares menus so that a manager already pointing at this bar's menu is not initialised a
  // second time. This has to come before the window adds itself to the Window menu at the end of
  // the constructor.
  if (WindowMenuManager::WindowsMenuStub() != windowMenu) WindowMenuManager::Init(windowMenu);

  // Size limits: the width is fixed, the height may grow.
  setMinimumWidth(kWidth);
  setMaximumSize(kWidth, kMaxHeight);
  // Lets the layout take in the bars and the content now, before the first show, so the size hint
  // on the next line counts them. The starting height is then the 572 of the content plus the
  // height of the bars.
  if (layout()) layout()->activate();
  resize(kWidth, minimumSizeHint().height());

  // First placement: centred on the main screen.
  const QVector<Screens::Screen> screens = Screens::list();
  if (!screens.isEmpty()) {
    const QRect area = screens.first().available;
    // Half of the spare space goes on each side. On an available area of 1920 x 1040 at the
    // origin, a window 1000 x 660 lands at x = 460 and y = 190.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }

  // A small screen has no room for the toolbar; the test is made once, for
  // the first placement.
  const qint64 best = WindowExtensions::FindBestScreen(this);
  // The index is checked at both ends before it is used, so a negative result or an empty screen
  // list leaves the toolbar shown. A screen 600 high hides it, one of 601 does not.
  if (best >= 0 && best < screens.size() && screens[best].full.height() <= kSmallScreenHeight)
    myToolbar->hide();

  // Comes after the centring, so a restored frame takes precedence over the default placement.
  PrefManager::GetWindowPosition(this, true, QString());
  WindowMenuManager::AddToWindowMenu(this);
}

MainWindow::~MainWindow() {
  // The window still has its bar here, because Qt deletes child widgets only after this body has
  // run. The test covers a manager that has no menu.
  if (WindowMenuManager::WindowsMenuStub()) WindowMenuManager::RemoveFromWindowMenu(this);
}

QMenu* MainWindow::createPopupMenu() {
  // No menu offers to hide the toolbar.
  return nullptr;
}

void MainWindow::Show() {
  show();
  // Each dimension is corrected separately, so growing one keeps the other as it was.
  if (width() < minimumWidth()) resize(minimumWidth(), height());
  if (height() < minimumHeight()) resize(width(), minimumHeight());
}

// ---- Activation, closing -------------------------------------------------------

void MainWindow::changeEvent(QEvent* event) {
  // Qt sends the same event for gaining and losing activation, so the current state decides which
  // of the two handlers runs.
  if (event->type() == QEvent::ActivationChange) {
    if (isActiveWindow())
      Event_Activate();
    else
      Event_Deactivate();
  }
  QMainWindow::changeEvent(event);
}

void MainWindow::Event_Activate() {
  HalvCoreGUI::AppIsActive = true;
  // Puts the sort state back to the first column, ascending, as the list updates further down also
  // do. Only the fields are set here; no sort is requested.
  KVListBox->sortAscending = true;
  KVListBox->sortedColumn = 0;
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  update();
  KVListBox->viewport()->update();
}

void MainWindow::Event_Deactivate() {
  update();
  KVListBox->viewport()->update();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  PrefManager::SetWindowPosition(this, true, QString());
  event->accept();
  // Closing the main window ends the program; while it already ends, the
  // close only saves the frame.
  if (appQuitting) return;
  // Set before Quit is called: if quitting closes this window again, the nested close event stops
  // at the test above instead of calling Quit a second time.
  appQuitting = true;
  if (App* app = theApp()) app->Quit();
}

bool MainWindow::_CloseWindow_Action() {
  // A minimised window ignores the command: no frame is saved and the program keeps running.
  if (WindowFrame::isMinimized(this)) return false;
  PrefManager::SetWindowPosition(this, false, QString());
  // The window is not closed here. With the flag already set, a close event that arrives during
  // the shutdown only saves the frame.
  appQuitting = true;
  if (App* app = theApp()) app->Quit();
  return false;
}

bool MainWindow::_MinimizeWindow_Action() {
  if (!WindowFrame::isMinimized(this)) showMinimized();
  return false;
}

bool MainWindow::Event_MouseDown(Qt::KeyboardModifiers modifiers) {
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  // All three conditions must hold: a stage below the final one, Control as reported by the click,
  // and Shift held down at this moment. An ordinary click ends after the focus has been cleared.
  if (App::StageCode < App::kFinalStage && modifiers.testFlag(Qt::ControlModifier) && InputState::shiftDown()) {
    Dialogs::instance().messageBox(
        QString(),
        QStringLiteral("Control + Shift + Click in the Main Window causes pre-release versions of Korvel "
                       "Control to crash, for testing crash reports!"),
        {}, 0, Dialogs::Icon::Caution);
    App* app = theApp();
    // Without an application object the count is 0. With 3 devices connected, 500 >= 3 holds and
    // the exception text reads "Index 500 out of range (3 devices)".
    const qsizetype size = app ? app->connectedKorvels.size() : 0;
    // Read with a range test, so the read itself raises.
    if (kCrashTestIndex >= size)
      throw OutOfBoundsException("Index " + std::to_string(kCrashTestIndex) + " out of range (" +
                                 std::to_string(size) + " devices)");
  }
  return false;
}

// ---- Menus --------------------------------------------------------------------------

bool MainWindow::OptionForEvent() {
  // Qt keeps this state from the events it has delivered, so a key pressed since then may not show
  // yet. The variant below also asks for the key's present state to cover that.
  return QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
}

bool MainWindow::OptionForEventOrNow() { return OptionForEvent() || InputState::altDown(); }

void MainWindow::AddMenuHandlers() {
  MainMenu::AddMenuHandler(this, QStringLiteral("CloseWindow"), [this] { return _CloseWindow_Action(); });
  MainMenu::AddMenuHandler(this, QStringLiteral("MinimizeWindow"), [this] { return _MinimizeWindow_Action(); });
  MainMenu::SetEnableMenuItems(this, [this] { Event_EnableMenuItems(); });
}

// Runs as the front window's part of MainMenu::UpdateMenus, after the items without auto-enable
// have been disabled. It therefore only ever enables: each early return leaves the device commands
// disabled and their texts as they were last set.
void MainWindow::Event_EnableMenuItems() {
  App* app = theApp();
  if (!app) return;
  // Only a selected row whose device is the selected device changes anything.
  const int row = KVListBox->ListIndex();
  if (row < 0) return;
  const QString tag = KVListBox->RowTag(row);
  if (tag.isEmpty()) return;
  const std::shared_ptr<Korvel> kv = app->GetKVByID(tag);
  // The list selection and the application's selected device are separate states. While they
  // disagree nothing is enabled, so a command cannot be titled after one device and act on
  // another.
  if (!kv || kv != app->selectedKV()) return;

  const QString name = menuSafe(kv->name);
  setItemText("GetInfo", QStringLiteral("Get ") + name + QStringLiteral(" Info") + kEllipsis);
  setItemText("Rename", QStringLiteral("Rename ") + name + kEllipsis);
  setItemText("SaveKorvelSettingstoFile",
              OptionForEvent()
                  ? QStringLiteral("Save Simulator File for ") + menuSafe(kv->modelNumber) + kEllipsis
                  : QStringLiteral("Save ") + name + QStringLiteral(" Settings to File") + kEllipsis);
  setItemText("LoadKorvelSettingsfromFile", QStringLiteral("Load ") + name + QStringLiteral(" Settings from File") + kEllipsis);
  const bool consoleOption = OptionForEventOrNow();
  if (QAction* console = barItem("MI_OpenConsoleWin")) console->setVisible(consoleOption);
  enableItem("GetInfo");

  // A simulated device gets only its information command. The titles above have been set for it
  // all the same.
  if (kv->simulated) return;
  enableItem("Rename");
  enableItem("SaveKorvelSettingstoFile");
  enableItem("LoadKorvelSettingsfromFile");
  enableItem("MI_SetDefaults");
  enableItem("UpdateSoftware");
  enableItem("GetSoftwareUpdates");
  if (kv->myTavi) enableItem("MI_ShowFramepicker");
  // Visibility was settled above for simulated devices as well; enabling is reserved for real
  // ones, and only with Option held.
  if (consoleOption) enableItem("MI_OpenConsoleWin");
}

// Returns true once entries have been added and false when there is no menu to offer. The pointer
// must be over a row with a tag, yet the entries describe the selected row, which may be a
// different one.
bool MainWindow::KVListBox_ConstructContextualMenu(QMenu* base, int x, int y) {
  App* app = theApp();
  if (!app || !base) return false;
  const int row = KVListBox->RowFromXY(x, y);
  if (row < 0) return false;
  const int selected = KVListBox->ListIndex();
  if (selected < 0) return false;
  if (KVListBox->RowTag(row).isEmpty()) return false;
  // The menu is the selected device's: that is the device its commands act on.
  const std::shared_ptr<Korvel> kv = app->GetKVByID(KVListBox->RowTag(selected));
  // A tag whose device is gone gives a null pointer, and a device with kboot set gets no menu.
  if (!kv || kv->kboot) return false;

  const QString name = menuSafe(kv->name);
  // The name is captured by value in the connection because the entry is triggered after this
  // function has returned. With the item as context, the connection ends when the item is deleted.
  const auto entry = [base](const QString& itemName, const QString& text) {
    QAction* item = base->addAction(text);
    item->setObjectName(itemName);
    // The list binds no handler: an entry runs the command of its name.
    connect(item, &QAction::triggered, item, [itemName] { MainMenu::Dispatch(itemName); });
  };
  const auto separator = [base] { base->addSeparator()->setObjectName(QStringLiteral("none")); };
  const auto rename = [&] { entry(QStringLiteral("Rename"), QStringLiteral("Rename ") + name + kEllipsis); };
  const auto info = [&] {
    entry(QStringLiteral("GetInfo"), QStringLiteral("Get ") + name + QStringLiteral(" Info") + kEllipsis);
  };
  const auto console = [&] {
    entry(QStringLiteral("MI_OpenConsoleWin"), QStringLiteral("Open ") + name + QStringLiteral(" Console") + kEllipsis);
  };

  // Such a device gets a short menu. The console is added only for one that is in the kernel, and
  // only with Option held; a device that is merely simulated gets the information entry alone.
  if (kv->simulated || kv->inKernel) {
    info();
    if (kv->inKernel && OptionForEventOrNow()) {
      separator();
      console();
    }
    return true;
  }
  rename();
  info();
  separator();
  entry(QStringLiteral("SaveKorvelSettingstoFile"),
        OptionForEvent() ? QStringLiteral("Save simulator file for ") + menuSafe(kv->modelNumber) + kEllipsis
                         : QStringLiteral("Save ") + name + QStringLiteral(" Settings to File") + kEllipsis);
  entry(QStringLiteral("LoadKorvelSettingsfromFile"),
        QStringLiteral("Load ") + name + QStringLiteral(" Settings from File") + kEllipsis);
  separator();
  entry(QStringLiteral("MI_SetDefaults"), QStringLiteral("Set all ") + name + QStringLiteral(" Settings to Default") + kEllipsis);
  if (OptionForEventOrNow()) {
    separator();
    console();
  }
  return true;
}

// ---- Toolbar ------------------------------------------------------------------------

void MainWindow::myToolbar_Action(MainToolbar* toolbar, QAction* item) {
  App* app = theApp();
  if (!app || !item) return;
  // The names are those given in the toolbar's table. An item matching none of the branches, such
  // as a spacer, does nothing.
  const QString name = item->objectName();
  const auto is = [&name](const char* itemName) {
    return name.compare(QLatin1String(itemName), Qt::CaseInsensitive) == 0;
  };
  // May be null when no device is selected. The three device commands test it; rebuilding the list
  // and the Framepicker switch do not depend on it.
  const std::shared_ptr<Korvel> kv = app->selectedKV();
  if (is("RebuildList")) {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    app->RebuildList();
  } else if (is("SaveSettings")) {
    if (kv) kv->SettingsSave();
  } else if (is("LoadSettings")) {
    if (kv) kv->SettingsLoad();
  } else if (is("Info")) {
    if (kv) kv->GetInfo();
  } else if (is("ScreenSelectTB")) {
    app->FramepickerSwitch(item);
  }
}

void MainWindow::EnableToolItem(const QString& name, bool enabled) {
  for (QAction* item : myToolbar->actions())
    if (item->objectName().compare(name, Qt::CaseInsensitive) == 0) item->setEnabled(enabled);
}

// ---- Device list --------------------------------------------------------------------

void MainWindow::UpdateKVList() {
  App* app = theApp();
  if (!app) return;
  for (qsizetype i = 0; i < app->connectedKorvels.size(); ++i) {
    const QString id = app->connectedKorvels[i]->id();
    bool listed = false;
    for (int row = KVListBox->RowCount() - 1; row >= 0; --row)
      if (KVListBox->RowTag(row).compare(id, Qt::CaseInsensitive) == 0) listed = true;
    if (!listed) KVListBox->AddRow(id);
  }
  // Goes from the bottom up because removing a row shifts those below it. Going down, removing row
  // 1 would move row 2 into its place and the loop would step past it.
  for (int row = KVListBox->RowCount() - 1; row >= 0; --row) {
    if (app->GetKVByID(KVListBox->RowTag(row))) continue;
    HalvCore::Log(1, QStringLiteral("UpdateKVList(): removed ") + QString::number(row));
    KVListBox->RemoveRow(row);
  }
  KVListBox->sortedColumn = 0;
  KVListBox->sortAscending = true;
  KVListBox->Sort();
  // Done after sorting, so the index refers to the final order. With several devices, or one
  // already selected, the selection is left alone.
  if (!app->selectedKV() && app->connectedKorvels.size() == 1) KVListBox->SetListIndex(0);
}

void MainWindow::RemoveKVListItem(const std::shared_ptr<Korvel>& kv) {
  if (!kv || KVListBox->RowCount() == 0) return;
  const QString id = kv->id();
  for (int row = 0; row < KVListBox->RowCount(); ++row) {
    if (KVListBox->RowTag(row).compare(id, Qt::CaseInsensitive) != 0) continue;
    // Leaves right after the removal, so the shifted row numbers are not used again. The remaining
    // rows keep their order, so no new sort is needed.
    KVListBox->RemoveRow(row);
    KVListBox->sortedColumn = 0;
    KVListBox->sortAscending = true;
    return;
  }
}

void MainWindow::UpdateKVListItem(const std::shared_ptr<Korvel>& kv) {
  if (!kv || KVListBox->RowCount() == 0) return;
  const QString id = kv->id();
  QWidget* viewport = KVListBox->viewport();
  for (int row = 0; row < KVListBox->RowCount(); ++row) {
    // Matching does not end the loop: each row with this ID has its cell marked. An ID that is not
    // listed marks nothing.
    if (KVListBox->RowTag(row).compare(id, Qt::CaseInsensitive) != 0) continue;
    const QRect cell = KVListBox->visualItemRect(KVListBox->item(row));
    // Only marks the cell; it is painted on the next pass of the event loop.
    if (QThread::currentThread() == thread())
      viewport->update(cell);
    else
      QMetaObject::invokeMethod(viewport, [viewport, cell] { viewport->update(cell); }, Qt::QueuedConnection);
  }
}

void MainWindow::DeleteAllRows() { KVListBox->DeleteAllRows(); }
