/*
 * Carries the device link's requests over to the application object, its main window and menus,
 * the device's panel and windows, the dialogs, the firmware engine and the Framepicker relay.
 * Install registers the single instance through SetKorvelHost. The application object and window
 * are looked up anew on each call, so requests that depend on them are skipped, or answered with
 * null or an empty string, while they are absent. Panel and window pointers live in the device
 * itself and are checked for null before use here.
 */
#include "AppKorvelHost.h"

#include <QAction>
#include <QStackedWidget>

#include "App.h"
#include "MainMenu.h"
#include "MainToolbar.h"
#include "MainWindow.h"
#include "core/HalvCoreGUI.h"
#include "device/interface/KVControlContainer.h"
#include "device/interface/KorvelPanel.h"
#include "device/interface/MenuContainer.h"
#include "device/link/Korvel.h"
#include "device/link/Tavi.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"
#include "firmware/ProgramFirmware.h"
#include "selection_link/ControlScreenSelectionInd.h"
#include "selection_link/FramepickerIPC.h"
#include "widgets/MenuContent.h"
#include "windows/ConsoleWindow.h"
#include "windows/InfoWindow.h"

namespace {
// Null both without an application object and before it has a main window, so callers need only
// one check.
MainWindow* mainWindow() {
  App* app = theApp();
  return app ? app->mainWin : nullptr;
}
}  // namespace

AppKorvelHost& AppKorvelHost::Install() {
  // Built on the first call and kept for the rest of the run, so the pointer given to
  // SetKorvelHost stays valid while the link works.
  static AppKorvelHost host;
  SetKorvelHost(&host);
  return host;
}

// ---- Device list, toolbar and menu bar -------------------------------------

void AppKorvelHost::UpdateKVList() {
  if (MainWindow* window = mainWindow()) window->UpdateKVList();
}

void AppKorvelHost::UpdateKVListItem(const std::shared_ptr<Korvel>& device) {
  if (MainWindow* window = mainWindow()) window->UpdateKVListItem(device);
}

void AppKorvelHost::RemoveKVListItem(const std::shared_ptr<Korvel>& device) {
  if (MainWindow* window = mainWindow()) window->RemoveKVListItem(device);
}

void AppKorvelHost::EnableToolItem(const QString& name, bool enabled) {
  if (MainWindow* window = mainWindow()) window->EnableToolItem(name, enabled);
}

void AppKorvelHost::EnableMenuItem(const QString& name, bool enabled) {
  // Goes through MainMenu and not the window, so it works without a main window; a name with no
  // item is ignored.
  if (QAction* item = MainMenu::Item(name)) item->setEnabled(enabled);
}

// Writes the caption to the toolbar button and the menu item, the same pair App::FramepickerSwitch
// updates. Each is found on its own, so a missing toolbar does not keep the menu item from
// changing.
void AppKorvelHost::SetScreenSelectCaption(const QString& caption) {
  MainWindow* window = mainWindow();
  if (window && window->myToolbar) {
    if (QAction* button = HalvCoreGUI::GetToolButton(window->myToolbar, QStringLiteral("ScreenSelectTB"))) {
      button->setText(caption);
    }
  }
  if (QAction* item = MainMenu::Item(QStringLiteral("MI_ShowFramepicker"))) item->setText(caption);
}

// ---- Registry, selection, cache folder, version ----------------------------

std::shared_ptr<Korvel> AppKorvelHost::SelectedKV() {
  const App* app = theApp();
  return app ? app->selectedKV() : nullptr;
}

void AppKorvelHost::RemoveKorvel(const std::shared_ptr<Korvel>& device) {
  if (App* app = theApp()) app->RemoveKorvel(device);
}

QString AppKorvelHost::CacheFolder() {
  const App* app = theApp();
  return app ? app->cacheFolderItem : QString();
}

// Read from App's static members, so both version calls answer even without an application object.
QString AppKorvelHost::ShortVersion() { return App::ShortVersion; }

int AppKorvelHost::NonReleaseVersion() { return App::NonReleaseVersion; }

// ---- The device's panel ----------------------------------------------------

void AppKorvelHost::MakePanel(Korvel& device) {
  auto* panel = new MenuContainer();
  // shared_from_this needs a device already held by a shared_ptr, so this cannot be called from
  // the device's constructor.
  panel->setOwner(device.shared_from_this());
  if (MainWindow* window = mainWindow()) {
    // Placed to the right of the device list, at the list's width, with the panel's own width and
    // the full height of the panel area. Without a main window the panel is still made, but stays
    // unembedded.
    panel->EmbedWithin(window->panelArea(), window->listWidth(), 0, panel->width(), window->panelArea()->height());
  }
  // Starts hidden; making a panel does not select its device.
  panel->setVisible(false);
  device.menuContainer = panel;
}

// Deletes at once, unlike ReleaseWindows, so it must not be called from code running inside the
// panel. A device without a panel is fine, as deleting null does nothing.
void AppKorvelHost::DeletePanel(Korvel& device) { delete device.menuContainer.data(); }

void AppKorvelHost::BuildInterface(Korvel& device) { KorvelPanel::BuildInterface(device); }

// x and y are references, so a position changed by KorvelPanel reaches the caller.
void AppKorvelHost::BuildInterfaceControl(Korvel& device, qint64& x, qint64& y, qint64 menuIndex, qint64 controlNumber,
                                          qint64 controlPUI) {
  KorvelPanel::BuildInterfaceControl(device, x, y, menuIndex, controlNumber, controlPUI);
}

bool AppKorvelHost::PanelShowsPages(const Korvel& device) {
  const MenuContainer* panel = device.menuContainer;
  // isVisible is also false when a parent widget is hidden, so a panel that is itself hidden
  // counts as not showing pages.
  return panel && panel->MenuTabPanel() && panel->MenuTabPanel()->isVisible();
}

void AppKorvelHost::UpdatePanelDisplay(Korvel& device) {
  if (device.menuContainer) device.menuContainer->UpdateDisplay();
}

void AppKorvelHost::EnablePanel(Korvel& device) {
  // Only ever enables; nothing in this class disables a panel.
  if (device.menuContainer) device.menuContainer->setEnabled(true);
}

void AppKorvelHost::Selected(Korvel& device, bool selected) { KorvelPanel::Selected(device, selected); }

void AppKorvelHost::RefreshWidgets(KVControl& control) {
  // A refresh may rebuild widgets; walk a copy of the list.
  const auto widgets = control.controlInstances;
  for (const auto& widget : widgets) {
    // Entries may be null and are passed over. Widgets added to the control during the walk are
    // not visited, since the copy does not grow.
    if (widget) widget->UpdateDisplay();
  }
}

// ---- A menu's page ---------------------------------------------------------

QPointer<MenuContent> AppKorvelHost::MakeMenuPage() { return new MenuContent; }

// The caller's QPointer turns null by itself once the page is deleted, which is why it is not
// reset here.
void AppKorvelHost::DeleteMenuPage(QPointer<MenuContent>& page) { delete page.data(); }

void AppKorvelHost::MoveMenuPage(KVMenu& menu, int top) {
  // Moves the page vertically only; x is kept as it is.
  if (menu.content) menu.content->move(menu.content->x(), top);
}

// ---- The device's windows --------------------------------------------------

void AppKorvelHost::GetInfo(Korvel& device) { KorvelPanel::GetInfo(device); }

void AppKorvelHost::OpenConsole(Korvel& device) { KorvelPanel::OpenConsole(device); }

void AppKorvelHost::OpenRenameWindow(Korvel& device) { KorvelPanel::OpenRenameWindow(device); }

void AppKorvelHost::GetUpdates(Korvel& device) { KorvelPanel::GetUpdates(device); }

void AppKorvelHost::ConsoleText(Korvel& device, const QByteArray& message) {
  // Text that arrives while the device has no console window is dropped, not stored for later.
  if (device.myConsoleWindow) device.myConsoleWindow->ReceiveData(message);
}

// Closes the windows but leaves the device's pointers alone; ReleaseWindows is what schedules
// their deletion.
void AppKorvelHost::CloseWindows(Korvel& device) {
  if (device.menuContainer) device.menuContainer->close();
  if (device.GetInfoWindow) device.GetInfoWindow->close();
  if (device.myConsoleWindow) device.myConsoleWindow->close();
}

void AppKorvelHost::ReleaseWindows(Korvel& device) {
  // deleteLater waits for the event loop, so this may run from a handler of one of these windows.
  // Until then the objects still exist.
  if (device.menuContainer) device.menuContainer->deleteLater();
  if (device.GetInfoWindow) device.GetInfoWindow->deleteLater();
  if (device.myConsoleWindow) device.myConsoleWindow->deleteLater();
}

// ---- Dialogs ---------------------------------------------------------------

void AppKorvelHost::Beep() { Dialogs::instance().beep(); }

QString AppKorvelHost::MessageBox(const QString& title, const QString& text, const QStringList& buttons,
                                  int defaultButton, Dialogs::Icon icon) {
  return Dialogs::instance().messageBox(title, text, buttons, defaultButton, icon);
}

QString AppKorvelHost::OpenFile(const QString& title, const QStringList& nameFilters) {
  return Dialogs::instance().openFile(title, nameFilters);
}

QString AppKorvelHost::SaveFile(const QString& title, const QString& suggestedName, const QStringList& nameFilters,
                                const QString& prompt) {
  return Dialogs::instance().saveFile(title, suggestedName, nameFilters, prompt);
}

// ---- The firmware engine ---------------------------------------------------

QString AppKorvelHost::ProgramSerialNumber() { return ProgramFirmware::programSerialNumber; }

// The engine's state is one for the whole program, so the answer is not tied to a particular
// device.
bool AppKorvelHost::FirmwareWaitsForKBoot() { return ProgramFirmware::state == ProgramFirmware::kStateWaitKBoot; }

void AppKorvelHost::FirmwareManager(const std::shared_ptr<Korvel>& device) { ProgramFirmware::Manager(device); }

void AppKorvelHost::InitUpgrade(const std::shared_ptr<Korvel>& device, const QString& softwareFile) {
  ProgramFirmware::InitUpgrade(device, softwareFile);
}

void AppKorvelHost::KBootReady(const std::shared_ptr<Korvel>& device) { ProgramFirmware::KBootReady(device); }

void AppKorvelHost::TargetReacquired(const std::shared_ptr<Korvel>& device) {
  ProgramFirmware::TargetReacquired(device);
}

void AppKorvelHost::LostCommunication() { ProgramFirmware::LostCommunication(); }

void AppKorvelHost::EraseAckReceived(const std::shared_ptr<Korvel>& device) {
  ProgramFirmware::EraseAckReceived(device);
}

void AppKorvelHost::SRecAckReceived(const std::shared_ptr<Korvel>& device, quint8 code) {
  ProgramFirmware::SRecAckReceived(device, code);
}

void AppKorvelHost::GoKernelAckReceived(const std::shared_ptr<Korvel>& device) {
  ProgramFirmware::GoKernelAckReceived(device);
}

void AppKorvelHost::GoKBootAckReceived(const std::shared_ptr<Korvel>& device) {
  ProgramFirmware::GoKBootAckReceived(device);
}

void AppKorvelHost::ResetAckReceived(const std::shared_ptr<Korvel>& device) {
  ProgramFirmware::ResetAckReceived(device);
}

void AppKorvelHost::SetProgress(const QString& text) { ProgramFirmware::SetProgress(text); }

// ---- The Framepicker relay -------------------------------------------------

std::shared_ptr<Korvel> AppKorvelHost::ActiveTavi() { return FramepickerIPC::activeTavi.lock(); }

void AppKorvelHost::QuitSelectionHelperApp() { FramepickerIPC::QuitSelectionHelperApp(); }

void AppKorvelHost::RegisterTavi(const std::shared_ptr<Tavi>& tavi) { FramepickerIPC::RegisterTavi(tavi); }

void AppKorvelHost::SendTaviMsg(const QByteArray& block, bool framed) { FramepickerIPC::SendTaviMsg(block, framed); }

void AppKorvelHost::PollFramepicker() { FramepickerIPC::Poll(); }

void AppKorvelHost::SelectionStatusChanged(Tavi& tavi) {
  // A Tavi without an indicator has nothing to redraw, so the change is ignored.
  if (ControlScreenSelectionInd* indicator = tavi.myControlScreenSelectionInd()) indicator->SpecialUpdateDisplay();
}
