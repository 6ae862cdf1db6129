/*
 * Carries the Framepicker link's requests to the toolbar, the menu, the Settings window and a
 * message box. The functions keep no state: each toggle text looks its button and menu item up
 * anew, and one that is not found is passed over.
 */
#include "SelectionLinkHost.h"

#include <QAction>

#include "app/App.h"
#include "app/MainMenu.h"
#include "app/MainToolbar.h"
#include "app/MainWindow.h"
#include "core/HalvCoreGUI.h"
#include "platform/Dialogs.h"
#include "windows/PreferenceWindow.h"

namespace SelectionLinkHost {

void SetToggleTexts(const QString& toolbarCaption, const QString& menuText) {
  App* app = theApp();
  MainWindow* window = app ? app->mainWin : nullptr;
  if (window && window->myToolbar) {
    if (QAction* button = HalvCoreGUI::GetToolButton(window->myToolbar, QStringLiteral("ScreenSelectTB")))
      button->setText(toolbarCaption);
  }
  if (QAction* item = MainMenu::Item(QStringLiteral("MI_ShowFramepicker"))) item->setText(menuText);
}

void ShowSelectionSettings() {
  App* app = theApp();
  if (!app) return;
  // Has to come first, as the two calls after it go through prefWin.
  app->_OpenPrefWin_Action();
  app->prefWin->ShowPrefSection(QStringLiteral("ScreenSelectionPrefsTB"));
  app->prefWin->update();
}

void TellLaunchFailed(const QString& reason) {
  Dialogs::message(QStringLiteral("Framepicker could not be started: ") + reason, QStringLiteral("Framepicker"),
                   Dialogs::Icon::Caution);
}

}  // namespace SelectionLinkHost
