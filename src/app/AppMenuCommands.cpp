// The application's menu commands: one handler per item name of the menu bar.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "App.h"
#include "MainMenu.h"
#include "MainToolbar.h"
#include "MainWindow.h"
#include "core/HalvCoreGUI.h"
#include "device/link/Korvel.h"
#include "selection_link/DisplaySelectorControl.h"
#include "selection_link/FramepickerIPC.h"
#include "update/UpdaterEngine.h"
#include "windows/AboutWindow.h"
#include "windows/PreferenceWindow.h"

namespace {

const QString kSupportPage = QStringLiteral(KORVEL_WEB_HOST "/support/korvel-support/");
const QString kTaviMagicPage = QStringLiteral(KORVEL_WEB_HOST "/support/korvel-support/tavimagic");

const QString kShowSelection = QStringLiteral("Show Selection");
const QString kHideSelection = QStringLiteral("Hide Selection");

}  // namespace

void App::_ApplicationAddMenuHandlers() {
  using Handler = bool (App::*)();
  static const std::pair<const char*, Handler> kHandlers[] = {
      {"CheckForUpdates", &App::_CheckForUpdates_Action},
      {"FileQuit", &App::_FileQuit_Action},
      {"GetInfo", &App::_GetInfo_Action},
      {"GetSoftwareUpdates", &App::_GetSoftwareUpdates_Action},
      {"LoadKorvelSettingsfromFile", &App::_LoadKorvelSettingsfromFile_Action},
      {"LoadSimulated", &App::_LoadSimulated_Action},
      {"MenuItemAbout", &App::_MenuItemAbout_Action},
      {"MI_GetSupport", &App::_MI_GetSupport_Action},
      {"MI_TaviMagic", &App::_MI_TaviMagic_Action},
      {"MI_OpenConsoleWin", &App::_MI_OpenConsoleWin_Action},
      {"MI_SetDefaults", &App::_MI_SetDefaults_Action},
      {"MI_ShowFramepicker", &App::_MI_ShowFramepicker_Action},
      {"OpenPrefWin", &App::_OpenPrefWin_Action},
      {"RebuildListMenuItem", &App::_RebuildListMenuItem_Action},
      {"Rename", &App::_Rename_Action},
      {"SaveKorvelSettingstoFile", &App::_SaveKorvelSettingstoFile_Action},
      {"UpdateSoftware", &App::_UpdateSoftware_Action},
  };
  // Called through the member pointer, so an override in a subclass runs.
  // A plain copy, not a structured binding: clang 14 refuses to capture a binding in a lambda.
  for (const auto& entry : kHandlers) {
    const Handler handler = entry.second;
    MainMenu::AddApplicationMenuHandler(QString::fromLatin1(entry.first), [this, handler] { return (this->*handler)(); });
  }
}

bool App::_CheckForUpdates_Action() {
  UpdaterEngine::CheckForUpdates();
  return false;
}

bool App::_FileQuit_Action() {
  if (mainWin) mainWin->appQuitting = true;
  Quit();
  return false;
}

bool App::_GetInfo_Action() {
  if (const std::shared_ptr<Korvel> kv = selectedKV()) kv->GetInfo();
  return false;
}

bool App::_GetSoftwareUpdates_Action() {
  if (const std::shared_ptr<Korvel> kv = selectedKV()) kv->GetUpdates();
  return false;
}

bool App::_LoadKorvelSettingsfromFile_Action() {
  if (const std::shared_ptr<Korvel> kv = selectedKV()) kv->SettingsLoad();
  return false;
}

bool App::_LoadSimulated_Action() {
  LoadBundledSimKorvels();
  if (mainWin) mainWin->UpdateKVList();
  return false;
}

bool App::_MenuItemAbout_Action() {
  if (!aboutWin) aboutWin = new AboutWindow();
  aboutWin->show();
  aboutWin->raise();
  aboutWin->activateWindow();
  return false;
}

bool App::_MI_GetSupport_Action() {
  QDesktopServices::openUrl(QUrl(kSupportPage));
  return true;
}

bool App::_MI_TaviMagic_Action() {
  QDesktopServices::openUrl(QUrl(kTaviMagicPage));
  return true;
}

bool App::_MI_OpenConsoleWin_Action() {
  if (const std::shared_ptr<Korvel> kv = selectedKV()) kv->OpenConsole();
  return true;
}

bool App::_MI_SetDefaults_Action() {
  if (const std::shared_ptr<Korvel> kv = selectedKV()) kv->SetAllToDefault();
  return false;
}

bool App::_MI_ShowFramepicker_Action() {
  FramepickerSwitch(nullptr);
  return false;
}

bool App::_OpenPrefWin_Action() {
  if (!prefWin) {
    prefWin = new PreferenceWindow();
    // The screen chooser is the selection link's; the window gives it its place
    // on the Selection page and its half-second refresh.
    auto* chooser = new DisplaySelectorControl();
    prefWin->PlaceScreenChooser(chooser, [chooser] { chooser->Update(); });
  }
  prefWin->show();
  prefWin->raise();
  prefWin->activateWindow();
  return true;
}

bool App::_RebuildListMenuItem_Action() {
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  RebuildList();
  return false;
}

bool App::_Rename_Action() {
  if (const std::shared_ptr<Korvel> kv = selectedKV()) kv->OpenRenameWindow();
  return false;
}

bool App::_SaveKorvelSettingstoFile_Action() {
  const std::shared_ptr<Korvel> kv = selectedKV();
  if (!kv) return false;
  // The key as it was for the event that chose the command, not as it is now.
  if (MainWindow::OptionForEvent())
    kv->SimulatorSave();
  else
    kv->SettingsSave();
  return false;
}

bool App::_UpdateSoftware_Action() {
  if (const std::shared_ptr<Korvel> kv = selectedKV()) kv->UpdateSoftware();
  return false;
}

void App::FramepickerSwitch(QAction* button) {
  if (!button && mainWin) button = HalvCoreGUI::GetToolButton(mainWin->myToolbar, QStringLiteral("ScreenSelectTB"));
  QString text;
  // Framepicker starts only from not running, and only for a selected device;
  // from any other state the switch stops it.
  if (FramepickerIPC::taviAppStatus == FramepickerIPC::kNotRunning && selectedKV()) {
    FramepickerIPC::SelectorActivate(selectedKV());
    // A Framepicker that could not start leaves the link as it was.
    text = FramepickerIPC::taviAppStatus == FramepickerIPC::kNotRunning ? kShowSelection : kHideSelection;
  } else {
    FramepickerIPC::SelectorDeactivate();
    text = kShowSelection;
  }
  if (button) button->setText(text);
  if (QAction* item = MainMenu::Item(QStringLiteral("MI_ShowFramepicker"))) item->setText(text);
}
