#pragma once
#include <QString>

// Every call the Framepicker link makes into the application's windows, in
// one place, so the link itself holds no window.
namespace SelectionLinkHost {

// Titles the main toolbar's "ScreenSelectTB" button and the menu item
// "MI_ShowFramepicker".
void SetToggleTexts(const QString& toolbarCaption, const QString& menuText);
// Shows the Settings window (made on first use) on its Selection page and
// brings Korvel Control to the front.
void ShowSelectionSettings();
// Tells the user that Framepicker could not be started, and why.
void TellLaunchFailed(const QString& reason);

}  // namespace SelectionLinkHost
