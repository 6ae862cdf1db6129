// The menu bar: its items as declared, routing by name, the Edit commands and
// the enabling pass that makes shortcuts work without opening a menu.
#include <QClipboard>
#include <QLineEdit>

#include "MainWindowFixture.h"
#include "windows/PreferenceWindow.h"

namespace {

// One row for each declared item. An empty text stands for a separator, which still has a name and
// can be looked up like the others.
struct Expected {
  const char* menu;
  const char* name;
  const char* text;
  const char* keys;  // Qt's portable form; "" for none
  // False for the items that need a selected device, and for the hidden MI_TaviMagic.
  bool autoEnabled;
  bool visible;
};

// The order matters: the test below compares the rows with each menu's actions by position and
// starts again at 0 when the menu name changes. The rows of one menu must therefore stay together.
const Expected kBar[] = {
    {"FileMenu", "CloseWindow", "Close Window", "Ctrl+W", true, true},
    {"FileMenu", "UntitledSeparator3", "", "", true, true},
    {"FileMenu", "RebuildListMenuItem", "Rebuild List…", "Ctrl+R", true, true},
    {"FileMenu", "UntitledSeparator", "", "", true, true},
    {"FileMenu", "Rename", "Rename…", "Ctrl+Alt+R", false, true},
    {"FileMenu", "GetInfo", "Get Info…", "Ctrl+I", false, true},
    {"FileMenu", "MI_OpenConsoleWin", "Open Console…", "Ctrl+Shift+O", false, true},
    {"FileMenu", "MI_ShowFramepicker", "Show Framepicker", "", false, true},
    {"FileMenu", "UntitledSeparator2", "", "", true, true},
    {"FileMenu", "SaveKorvelSettingstoFile", "Save Korvel Settings to File…", "Ctrl+S", false, true},
    {"FileMenu", "LoadKorvelSettingsfromFile", "Load Korvel Settings from File…", "Ctrl+O", false, true},
    {"FileMenu", "MI_SetDefaults", "Reset Korvel Settings to Default", "", false, true},
    {"FileMenu", "UntitledSeparator1", "", "", true, true},
    {"FileMenu", "UpdateSoftware", "Update Korvel Software…", "", false, true},
    {"FileMenu", "GetSoftwareUpdates", "Get Korvel Software Updates…", "", false, true},
    {"FileMenu", "UntitledSeparator4", "", "", true, true},
    {"FileMenu", "OpenPrefWin", "Preferences…", "Ctrl+,", true, true},
    {"FileMenu", "LoadSimulated", "Load Simulated Korvels", "", true, true},
    {"FileMenu", "UntitledSeparator0", "", "", true, true},
    {"FileMenu", "FileQuit", "&Quit", "Ctrl+Q", true, true},
    {"EditMenu", "EditUndo", "&Undo", "Ctrl+Z", true, true},
    {"EditMenu", "UntitledMenu1", "", "", true, true},
    {"EditMenu", "EditCut", "Cu&t", "Ctrl+X", true, true},
    {"EditMenu", "EditCopy", "&Copy", "Ctrl+C", true, true},
    {"EditMenu", "EditPaste", "&Paste", "Ctrl+V", true, true},
    {"EditMenu", "EditClear", "&Delete", "", true, true},
    {"EditMenu", "UntitledMenu0", "", "", true, true},
    {"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", true, true},
    {"WindowMenu", "MinimizeWindow", "Minimize", "Ctrl+M", true, true},
    {"WindowMenu", "UntitledSeparator5", "", "", true, true},
    {"HelpMenu", "MenuItemAbout", "About Korvel Control…", "", true, true},
    {"HelpMenu", "AppleMenuSep1", "", "", true, true},
    {"HelpMenu", "CheckForUpdates", "Check for Updates…", "", true, true},
    {"HelpMenu", "HelpMenuSep2", "", "", true, true},
    {"HelpMenu", "MI_GetSupport", "Get Korvel Support Online…", "", true, true},
    {"HelpMenu", "MI_TaviMagic", "Get TaviMagic Bookmarklet…", "", false, false},
};

// These are the visible items that kBar marks as not auto-enabled. A new device command has to go
// into both tables.
const char* const kDeviceItems[] = {"Rename",         "GetInfo",        "MI_OpenConsoleWin",
                                    "MI_ShowFramepicker", "SaveKorvelSettingstoFile",
                                    "LoadKorvelSettingsfromFile", "MI_SetDefaults", "UpdateSoftware",
                                    "GetSoftwareUpdates"};

}  // namespace

TEST_F(MainWindowTest, BarHoldsEveryItemInDeclaredOrderWithItsTextShortcutAndFlags) {
  MainMenu* bar = MainMenu::instance();
  // The window shows the one shared bar, so the static lookups below and the window's own menu
  // speak of the same actions.
  ASSERT_EQ(window->menuBar(), bar);
  QStringList menus;
  for (QAction* top : bar->actions()) menus << top->objectName();
  EXPECT_EQ(menus, QStringList({"FileMenu", "EditMenu", "WindowMenu", "HelpMenu"}));
  EXPECT_EQ(MainMenu::Item("FileMenu")->text(), "&File");
  EXPECT_EQ(MainMenu::Item("EditMenu")->text(), "&Edit");
  EXPECT_EQ(MainMenu::Item("WindowMenu")->text(), "Window");
  EXPECT_EQ(MainMenu::Item("HelpMenu")->text(), "Help");

  int index = 0;
  QString currentMenu;
  for (const Expected& e : kBar) {
    SCOPED_TRACE(e.name);
    if (currentMenu != e.menu) {
      currentMenu = e.menu;
      index = 0;
    }
    const QList<QAction*> items = MainMenu::Menu(e.menu)->actions();
    // Stops the test before a menu with too few items is read past its end.
    ASSERT_LT(index, items.size());
    QAction* it = items[index++];
    EXPECT_EQ(it->objectName(), e.name);
    // The lookup uses the lower-case name and must give the very action found by position, so a
    // second item with the same name could not pass unnoticed in its place.
    EXPECT_EQ(it, MainMenu::Item(QString::fromLatin1(e.name).toLower())) << "found by name, case ignored";
    if (*e.text) {
      EXPECT_FALSE(it->isSeparator());
      EXPECT_EQ(it->text(), QString::fromUtf8(e.text));
    } else {
      EXPECT_TRUE(it->isSeparator());
    }
    EXPECT_EQ(it->shortcut(), QKeySequence::fromString(e.keys, QKeySequence::PortableText));
    if (*e.keys) {
      // The application context lets a shortcut work while another window of the program is in
      // front; a later test relies on it with Ctrl+,.
      EXPECT_EQ(it->shortcutContext(), Qt::ApplicationShortcut);
    }
    EXPECT_EQ(MainMenu::AutoEnabled(it), e.autoEnabled);
    EXPECT_EQ(it->isVisible(), e.visible);
  }
  for (const char* menu : {"FileMenu", "EditMenu", "WindowMenu", "HelpMenu"}) {
    qsizetype declared = 0;
    // Each match adds 1. The walk above only visits declared items, so it takes this count to
    // notice an extra one at the end of a menu. QLatin1String compares the characters, where == on
    // the plain pointers would compare addresses.
    for (const Expected& e : kBar) declared += QLatin1String(e.menu) == QLatin1String(menu);
    // The Window menu lists the open windows after its own items.
    if (QLatin1String(menu) == QLatin1String("WindowMenu"))
      EXPECT_GE(MainMenu::Menu(menu)->actions().size(), declared);
    else
      EXPECT_EQ(MainMenu::Menu(menu)->actions().size(), declared) << menu;
  }
  EXPECT_EQ(MainMenu::Item("NoSuchItem"), nullptr);
}

// Shortcuts are declared with Cmd and Option and turned into Qt's Ctrl and Alt. An empty notation
// gives an empty key sequence, and the declared text can still be read back from the action
// afterwards.
TEST_F(MainWindowTest, ShortcutNotationMapsCommandToCtrlAndOptionToAlt) {
  EXPECT_EQ(MainMenu::ShortcutFromNotation("Cmd+Option+R"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
  EXPECT_EQ(MainMenu::ShortcutFromNotation("Cmd+Shift+O"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  EXPECT_EQ(MainMenu::ShortcutFromNotation("Cmd+,"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_TRUE(MainMenu::ShortcutFromNotation("").isEmpty());
  EXPECT_EQ(MainMenu::DeclaredShortcut(item("Rename")), "Cmd+Option+R");
}

TEST_F(MainWindowTest, WithoutSelectedDeviceTheDeviceItemsAreDisabledAndTheOthersEnabled) {
  addDevice("Unit A");
  addDevice("Unit B");
  window->UpdateKVList();  // two devices: nothing is selected
  showActive();
  // The enabled states are only worked out in this pass, so it has to run after the window is in
  // front and before they are checked.
  MainMenu::UpdateMenus();
  for (const char* name : kDeviceItems) EXPECT_FALSE(item(name)->isEnabled()) << name;
  for (const char* name : {"CloseWindow", "RebuildListMenuItem", "OpenPrefWin", "LoadSimulated", "FileQuit",
                           "MinimizeWindow", "MenuItemAbout", "CheckForUpdates", "MI_GetSupport"})
    EXPECT_TRUE(item(name)->isEnabled()) << name;
  // No text field has the focus, so no Edit command can be carried out.
  for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
    EXPECT_FALSE(item(name)->isEnabled()) << name;
  EXPECT_FALSE(item("MI_TaviMagic")->isVisible());

  // A device shortcut does nothing.
  const auto kv = std::static_pointer_cast<CommandDevice>(app->connectedKorvels.first());
  // The key press goes through the real shortcut path, so an empty command list shows that the
  // disabled item also blocks its shortcut.
  QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(kv->commands.isEmpty());
}

// The test never calls UpdateMenus() or opens a menu itself; selecting the device and pressing the
// key must be enough.
TEST_F(MainWindowTest, DeviceShortcutWorksRightAfterASelectionWithoutOpeningAMenu) {
  const auto kv = addDevice("Unit A");
  addDevice("Unit B");
  showActive();
  select(kv);
  ASSERT_EQ(app->selectedKV(), kv);
  QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(kv->commands, QStringList{"GetInfo"});
  QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
  // The device records the command it is given, which need not be the item's name: the Rename item
  // arrives as OpenRenameWindow.
  EXPECT_EQ(kv->commands, QStringList({"GetInfo", "OpenRenameWindow"}));
}

// Qt does not trigger a disabled action by its shortcut, so the pass has to run before the key is
// matched. If it ran only from the action's handler, the item disabled here would swallow the key.
TEST_F(MainWindowTest, ShortcutRunsTheEnablingPassFirstSoAStaleStateDoesNotBlockIt) {
  const auto kv = addDevice("Unit A");
  showActive();
  select(kv);
  // Something left the item disabled since the selection.
  item("GetInfo")->setEnabled(false);
  QTest::keyClick(window.get(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(kv->commands, QStringList{"GetInfo"});
}

TEST_F(MainWindowTest, ShortcutsReachTheBarFromAnotherWindowOfTheProgram) {
  const auto kv = addDevice("Unit A");
  showActive();
  // The device stays selected throughout, so the empty command list at the end is due to which
  // window is in front and not to a lost selection.
  select(kv);
  QWidget other;
  other.setWindowTitle("Other");
  activate(&other);
  // Ctrl+, is an application command: it works with another window in front.
  QTest::keyClick(&other, Qt::Key_Comma, Qt::ControlModifier);
  ASSERT_NE(app->prefWin, nullptr);
  EXPECT_TRUE(app->prefWin->isVisible());
  // The preference window has come up over the other one; it is put away so that the other window
  // can be in front again.
  app->prefWin->hide();
  // The device commands follow the main window's pass, which runs only while
  // the main window is in front.
  activate(&other);
  QTest::keyClick(&other, Qt::Key_I, Qt::ControlModifier);
  EXPECT_TRUE(kv->commands.isEmpty());
}

// A command is offered to the front window's handler first. If that returns true the search ends
// there; if it returns false the application's handler gets its turn.
TEST_F(MainWindowTest, ChosenItemGoesToTheFrontWindowsHandlerBeforeTheApplications) {
  showActive();
  // The handlers hold this list by reference and stay bound to the window, so neither command may
  // be dispatched again once the test body has ended.
  QStringList calls;
  MainMenu::AddMenuHandler(window.get(), "LoadSimulated", [&] {
    calls << "window";
    return true;
  });
  // The name is matched without regard to case: the handler was added as LoadSimulated.
  EXPECT_TRUE(MainMenu::Dispatch("loadsimulated"));
  EXPECT_EQ(calls, QStringList{"window"});
  // A window handler that declines passes the command on to the application.
  MainMenu::AddMenuHandler(window.get(), "MI_OpenConsoleWin", [&] {
    calls << "declined";
    return false;
  });
  EXPECT_TRUE(MainMenu::Dispatch("MI_OpenConsoleWin"));  // the application's handler answers true
  EXPECT_EQ(calls, QStringList({"window", "declined"}));
  // False means that nobody handled the command, here because no handler has that name.
  EXPECT_FALSE(MainMenu::Dispatch("NoSuchCommand"));
}

// A handler must not outlive the window it was added for, since it may refer to things that went
// with it; here the window is destroyed at the end of the inner block.
TEST_F(MainWindowTest, WindowBindingsGoWithTheirWindow) {
  showActive();
  bool called = false;
  {
    QWidget transient;
    activate(&transient);
    // The assignment also supplies the return value, so the handler reports the command as done.
    MainMenu::AddMenuHandler(&transient, "EditUndo", [&] { return called = true; });
    EXPECT_TRUE(MainMenu::Dispatch("EditUndo"));
    EXPECT_TRUE(called);
  }
  // Cleared so that a true at the end could only come from the second dispatch.
  called = false;
  activate(window.get());
  // The answer is ignored because only the old handler matters here, not whether something else
  // takes the command.
  MainMenu::Dispatch("EditUndo");
  EXPECT_FALSE(called);
}

TEST_F(MainWindowTest, EditCommandsActOnTheFocusedTextField) {
  showActive();
  // The panel area becomes the field's parent and deletes it along with itself.
  auto* field = new QLineEdit(window->panelArea());
  field->setGeometry(300, 10, 200, 24);
  field->show();
  field->setText("Studio A");
  field->setFocus();
  // The Edit commands look for the focused field, and focus may arrive only after events have been
  // handled, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));

  MainMenu::UpdateMenus();
  EXPECT_TRUE(item("EditSelectAll")->isEnabled());
  EXPECT_TRUE(item("EditPaste")->isEnabled());
  EXPECT_FALSE(item("EditCopy")->isEnabled()) << "nothing selected yet";
  EXPECT_FALSE(item("EditClear")->isEnabled());

  EXPECT_TRUE(MainMenu::Dispatch("EditSelectAll"));
  EXPECT_EQ(field->selectedText(), "Studio A");
  // The first pass saw no selection. Copy and Cut change state only when a pass runs again after
  // the text has been selected.
  MainMenu::UpdateMenus();
  EXPECT_TRUE(item("EditCopy")->isEnabled());
  EXPECT_TRUE(item("EditCut")->isEnabled());

  EXPECT_TRUE(MainMenu::Dispatch("EditCopy"));
  EXPECT_EQ(QApplication::clipboard()->text(), "Studio A");
  EXPECT_TRUE(MainMenu::Dispatch("EditClear"));
  EXPECT_EQ(field->text(), "");
  // QLineEdit's setText() clears the undo history, so the deletion is the one step to undo and the
  // full text comes back.
  EXPECT_TRUE(MainMenu::Dispatch("EditUndo"));
  EXPECT_EQ(field->text(), "Studio A");

  field->setReadOnly(true);
  // The text is selected again so that Copy has something to work on and Cut can only be off
  // because the field is read-only.
  field->selectAll();
  MainMenu::UpdateMenus();
  EXPECT_FALSE(item("EditPaste")->isEnabled());
  EXPECT_FALSE(item("EditCut")->isEnabled());
  EXPECT_TRUE(item("EditCopy")->isEnabled());
  // Dispatch() does not go through the action's enabled state, so the command itself has to refuse
  // a read-only field. It answers false and leaves the text alone.
  EXPECT_FALSE(MainMenu::Dispatch("EditCut"));
  EXPECT_EQ(field->text(), "Studio A");
}

TEST_F(MainWindowTest, OpeningAMenuRunsTheEnablingPass) {
  const auto kv = addDevice("Unit A");
  showActive();
  select(kv);
  // Disabled behind the pass's back: the menu's opening brings it back.
  item("Rename")->setEnabled(false);
  item("Rename")->setText("Rename…");
  QMenu* file = MainMenu::Menu("FileMenu");
  MainMenu* bar = MainMenu::instance();
  // The menu is opened with a real click on its title, since calling the pass directly would not
  // show that opening runs it. The title's rectangle is in the bar's own coordinates, as the click
  // needs.
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
  EXPECT_TRUE(item("Rename")->isEnabled());
  // The same pass that enables the item also puts the selected device's name into its text,
  // replacing the plain one set above.
  EXPECT_EQ(item("Rename")->text(), "Rename Unit A…");
  // Closes the popup so that it does not go on taking mouse and key input.
  file->hide();
}
