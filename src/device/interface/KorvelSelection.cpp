// Selecting a device shows its panel and sets the toolbar's device items; the
// device's own windows open from here.
#include <QDesktopServices>
#include <QUrl>

#include "KorvelPanel.h"
#include "MenuContainer.h"
#include "SupportPage.h"
#include "app/App.h"
#include "app/MainWindow.h"
#include "device/link/Korvel.h"
#include "device/link/Tavi.h"
#include "selection_link/ControlScreenSelectionInd.h"
#include "windows/ConsoleWindow.h"
#include "windows/InfoWindow.h"
#include "windows/RenameWindow.h"

namespace {

// The main toolbar's device items. The toolbar has no "NavvoTB"; setting it
// changes nothing and is kept so both screen-selection items move together.
const QString kToolSaveSettings = QStringLiteral("SaveSettings");
const QString kToolLoadSettings = QStringLiteral("LoadSettings");
const QString kToolScreenSelect = QStringLiteral("ScreenSelectTB");
const QString kToolNavvo = QStringLiteral("NavvoTB");
const QString kToolInfo = QStringLiteral("Info");

void enableToolItem(const QString& name, bool enabled) {
  App* app = theApp();
  if (app && app->mainWin) app->mainWin->EnableToolItem(name, enabled);
}

void bringToFront(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

void KorvelPanel::Selected(Korvel& device, bool selected) {
  if (!selected) {
    // A closed device has already disabled the items and closed its panel.
    if (device.interfaceStatus != Korvel::kInterfaceNotBuilt && device.interfaceStatus != Korvel::kInterfaceBuilt)
      return;
    if (device.menuContainer) device.menuContainer->setVisible(false);
    enableToolItem(kToolSaveSettings, false);
    enableToolItem(kToolLoadSettings, false);
    enableToolItem(kToolScreenSelect, false);
    enableToolItem(kToolNavvo, false);
    enableToolItem(kToolInfo, false);
    return;
  }

  // A simulated device has no link to build its panel: the first selection
  // does. The builder ends by selecting the device itself, so the steps below
  // run twice then, with the same result.
  if (device.simulated && device.interfaceStatus == Korvel::kInterfaceNotBuilt) device.BuildInterface();
  // A real device's panel appears when its link has built it.
  if (device.interfaceStatus != Korvel::kInterfaceBuilt) return;

  if (device.menuContainer) {
    device.menuContainer->setVisible(true);
    device.menuContainer->SelectMenu(device.menuSelected);
  }
  if (!device.simulated) {
    // The steady state keeps reading back the shown menu's values.
    device.commControlState = Korvel::kStateRefresh;
    enableToolItem(kToolSaveSettings, true);
    enableToolItem(kToolLoadSettings, true);
  }
  if (device.myTavi) {
    enableToolItem(kToolScreenSelect, true);
    enableToolItem(kToolNavvo, true);
    // A description without an indicator widget leaves nothing to redraw.
    if (ControlScreenSelectionInd* indicator = device.myTavi->myControlScreenSelectionInd())
      indicator->SpecialUpdateDisplay();
  } else {
    enableToolItem(kToolScreenSelect, false);
    enableToolItem(kToolNavvo, false);
  }
  enableToolItem(kToolInfo, true);
}

void KorvelPanel::GetInfo(Korvel& device) {
  if (!device.GetInfoWindow) {
    device.GetInfoWindow = new InfoWindow();
    device.GetInfoWindow->SetOwner(device.shared_from_this());
  }
  device.GetInfoWindow->BringToFront();
}

void KorvelPanel::OpenConsole(Korvel& device) {
  if (!device.myConsoleWindow) {
    device.myConsoleWindow = new ConsoleWindow();
    device.myConsoleWindow->SetOwner(device.shared_from_this());
  }
  device.myConsoleWindow->BringToFront();
}

void KorvelPanel::OpenRenameWindow(Korvel& device) {
  App* app = theApp();
  // An earlier dialog that is still open stays open; each closes itself.
  auto* window = new RenameWindow(app ? app->mainWin : nullptr);
  if (app) app->renameWin = window;
  window->Owner = device.shared_from_this();
  bringToFront(window);
  window->ShowName(device.name);
}

void KorvelPanel::GetUpdates(Korvel&) { QDesktopServices::openUrl(QUrl(kSupportPageAddress)); }
