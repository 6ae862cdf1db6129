// The main window: its frame and limits, the toolbar on small screens, the
// enabling pass for each kind of selected device, and the list's context menu.
#include <QLineEdit>

#include "MainWindowFixture.h"
#include "core/WindowMenuItem.h"
#include "core/WindowMenuManager.h"
#include "platform/WindowFrame.h"

namespace {

// One row of expectations for a menu bar item, found by its object name.
struct ItemState {
  const char* name;
  const char* text;  // nullptr: not looked at
  bool enabled;
};

void expectItems(const std::vector<ItemState>& expected) {
  for (const ItemState& e : expected) {
    QAction* it = MainMenu::Item(QString::fromLatin1(e.name));
    // A missing item ends the helper at once, since the lines below use the pointer. Later rows
    // are then not checked, but the calling test goes on.
    ASSERT_NE(it, nullptr) << e.name;
    if (e.text) {
      EXPECT_EQ(it->text(), QString::fromUtf8(e.text)) << e.name;
    }
    EXPECT_EQ(it->isEnabled(), e.enabled) << e.name;
  }
}

// Writes each entry as object name, bar, text, with a dash as the text of a separator. A separator
// named none becomes "none|-", so one list comparison covers names, texts, order and grouping.
QStringList entries(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out << a->objectName() + "|" + (a->isSeparator() ? "-" : a->text());
  return out;
}

}  // namespace

TEST_F(MainWindowTest, WindowHasFixedWidthAGrowingHeightAndItsTitle) {
  EXPECT_EQ(window->windowTitle(), "Korvel Control");
  EXPECT_EQ(window->width(), 1000);
  // Equal minimum and maximum widths are what fix the width; the height has only a high upper
  // limit.
  EXPECT_EQ(window->minimumWidth(), 1000);
  EXPECT_EQ(window->maximumWidth(), 1000);
  EXPECT_EQ(window->maximumHeight(), 32000);
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  window->Show();
  // The content under the bars is at least 1000 x 572; the list fills its height.
  EXPECT_GE(window->panelArea()->height(), 572);
  EXPECT_EQ(list->geometry(), QRect(0, 0, 252, window->panelArea()->height()));
  // Asks for more in both directions. The width must stay at 1000 while the extra 300 of height
  // reaches the list.
  window->resize(1400, window->height() + 300);
  // Lets pending resize and layout events run, so the sizes read below are the settled ones.
  QApplication::processEvents();
  EXPECT_EQ(window->width(), 1000);
  EXPECT_EQ(list->height(), window->panelArea()->height());
  EXPECT_EQ(list->width(), 252);
  EXPECT_EQ(window->listWidth(), 252);
  // Centred on the main screen.
  EXPECT_NEAR(window->geometry().center().x(), 960, 1);
  EXPECT_TRUE(WindowMenuManager::HasMenuItem(window.get()));
}

TEST_F(MainWindowTest, ToolbarIsHiddenOnScreensUpTo600PointsHigh) {
  struct Case {
    int screenHeight;
    bool toolbarShown;
  };
  // 600 and 601 sit on either side of the limit: at exactly 600 the toolbar is still hidden.
  for (const Case c : {Case{600, false}, Case{601, true}, Case{1080, true}}) {
    // The screen is set before the probe is built and shown, so each window sees the height of its
    // own case.
    Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1280, c.screenHeight), QRect(0, 0, 1280, c.screenHeight)}});
    MainWindow probe;
    probe.show();
    EXPECT_EQ(probe.myToolbar->isVisible(), c.toolbarShown) << c.screenHeight;
    // Qt shows this menu on a right click on the bars, with entries to hide toolbars. Returning
    // null leaves the user no such menu.
    EXPECT_EQ(probe.createPopupMenu(), nullptr);
  }
  // The probes are gone by now, so the app is pointed back at the fixture's window, which lives
  // until TearDown.
  app->mainWin = window.get();
}

TEST_F(MainWindowTest, SavedFrameIsRestoredAtConstruction) {
  // The keys begin with the window title and the values are stored as text. They have to be in
  // place before the next window is built, because the frame is read during construction.
  PrefManager::SetPref("Korvel Control-win-top", "120");
  PrefManager::SetPref("Korvel Control-win-left", "80");
  PrefManager::SetPref("Korvel Control-win-width", "1000");
  PrefManager::SetPref("Korvel Control-win-height", "800");
  PrefManager::SetPref("Korvel Control-win-screen", "0");
  MainWindow restored;
  // The left value becomes x and the top value becomes y, so 80 and 120 would show a mix-up of the
  // two.
  EXPECT_EQ(restored.x(), 80);
  EXPECT_EQ(restored.y(), 120);
  EXPECT_EQ(restored.height(), 800);
  EXPECT_EQ(restored.width(), 1000);
  app->mainWin = window.get();
  // The values are overwritten with text that is not a number, so this frame is no longer there
  // for a window built later.
  for (const char* key : {"top", "left", "width", "height", "screen"})
    PrefManager::SetPref(QStringLiteral("Korvel Control-win-") + key, "x");
}

TEST_F(MainWindowTest, EnablingPassFollowsTheKindOfSelectedDevice) {
  showActive();
  // A real device with screen selection: everything but the console.
  const auto real = addDevice("Studio 1", DeviceKind::RealWithTavi, "KV-40");
  const auto plain = addDevice("Studio 2", DeviceKind::Real, "KV-20");
  const auto sim = addDevice("Sim 3", DeviceKind::Simulated, "KV-90");
  select(real);
  // Texts and enabled states are worked out by this pass, so it has to run after each change of
  // selection before the items are read.
  MainMenu::UpdateMenus();
  expectItems({{"GetInfo", "Get Studio 1 Info…", true},
               {"Rename", "Rename Studio 1…", true},
               {"SaveKorvelSettingstoFile", "Save Studio 1 Settings to File…", true},
               {"LoadKorvelSettingsfromFile", "Load Studio 1 Settings from File…", true},
               {"MI_SetDefaults", "Reset Korvel Settings to Default", true},
               {"UpdateSoftware", "Update Korvel Software…", true},
               {"GetSoftwareUpdates", "Get Korvel Software Updates…", true},
               {"MI_ShowFramepicker", "Show Framepicker", true},
               {"MI_OpenConsoleWin", "Open Console…", false}});
  // The console item is hidden as well as disabled as long as Option is up.
  EXPECT_FALSE(item("MI_OpenConsoleWin")->isVisible());

  // Without screen selection the Framepicker item stays off.
  select(plain);
  MainMenu::UpdateMenus();
  // Studio 2 has no Tavi, and that alone turns the Framepicker item off; the other commands of a
  // real device stay on.
  expectItems({{"GetInfo", "Get Studio 2 Info…", true}, {"MI_ShowFramepicker", nullptr, false},
               {"Rename", "Rename Studio 2…", true}});

  // A simulated device: only Get Info.
  select(sim);
  MainMenu::UpdateMenus();
  // Disabled items still take the new device's name. A null text skips the comparison where only
  // the state matters.
  expectItems({{"GetInfo", "Get Sim 3 Info…", true},
               {"Rename", "Rename Sim 3…", false},
               {"SaveKorvelSettingstoFile", "Save Sim 3 Settings to File…", false},
               {"LoadKorvelSettingsfromFile", "Load Sim 3 Settings from File…", false},
               {"MI_SetDefaults", nullptr, false},
               {"UpdateSoftware", nullptr, false},
               {"GetSoftwareUpdates", nullptr, false},
               {"MI_ShowFramepicker", nullptr, false},
               {"MI_OpenConsoleWin", nullptr, false}});
}

// Option reaches the menus in two ways: as a modifier of the current event, and as the key state
// that InputState reports. The save text follows the event alone, while the console item appears
// for either.
TEST_F(MainWindowTest, OptionRevealsTheConsoleAndTurnsSaveIntoTheSimulatorFile) {
  showActive();
  const auto real = addDevice("Studio 1", DeviceKind::Real, "KV-40");
  const auto sim = addDevice("Sim 3", DeviceKind::Simulated, "KV-90");
  select(real);
  {
    // Option down for the current event: both the save text and the console.
    AltHeld alt(window.get());
    MainMenu::UpdateMenus();
    // The simulator text names the model number, KV-40, where the usual text names the device,
    // Studio 1.
    expectItems({{"SaveKorvelSettingstoFile", "Save Simulator File for KV-40…", true},
                 {"MI_OpenConsoleWin", "Open Console…", true}});
    EXPECT_TRUE(item("MI_OpenConsoleWin")->isVisible());
  }
  // Option down only now, not for the event: the console, not the save text.
  InputState::Fake fake;
  fake.frontmost = true;
  // Only the reported key state changes here. No key event is sent, so the save text must stay the
  // ordinary one.
  fake.alt = true;
  InputState::setFake(fake);
  MainMenu::UpdateMenus();
  expectItems({{"SaveKorvelSettingstoFile", "Save Studio 1 Settings to File…", true},
               {"MI_OpenConsoleWin", nullptr, true}});
  EXPECT_TRUE(item("MI_OpenConsoleWin")->isVisible());

  // A simulated device shows both variants, disabled.
  select(sim);
  {
    AltHeld alt(window.get());
    MainMenu::UpdateMenus();
    expectItems({{"SaveKorvelSettingstoFile", "Save Simulator File for KV-90…", false},
                 {"MI_OpenConsoleWin", nullptr, false},
                 {"GetInfo", "Get Sim 3 Info…", true}});
    EXPECT_TRUE(item("MI_OpenConsoleWin")->isVisible());
  }
  // With the key up in both places the console item disappears again, although the simulated
  // device is still selected.
  fake.alt = false;
  InputState::setFake(fake);
  MainMenu::UpdateMenus();
  EXPECT_FALSE(item("MI_OpenConsoleWin")->isVisible());
}

TEST_F(MainWindowTest, EnablingPassChangesNothingWhenTheSelectedRowIsNotTheSelectedDevice) {
  showActive();
  const auto a = addDevice("Unit A");
  const auto b = addDevice("Unit B");
  select(a);
  MainMenu::UpdateMenus();
  ASSERT_EQ(item("GetInfo")->text(), "Get Unit A Info…");
  // The registry's selection moved without the list.
  app->setSelectedKV(b);
  MainMenu::UpdateMenus();
  // The texts keep naming Unit A, but the items end up disabled, so no command is offered while
  // the list and the registry differ.
  expectItems({{"GetInfo", "Get Unit A Info…", false}, {"Rename", "Rename Unit A…", false}});
}

TEST_F(MainWindowTest, DeviceNamesAreShownLiterallyInMenuTexts) {
  showActive();
  const auto kv = addDevice("R&D Rack");
  select(kv);
  MainMenu::UpdateMenus();
  // "&&" is how a literal ampersand is written in a menu text.
  EXPECT_EQ(item("GetInfo")->text(), "Get R&&D Rack Info…");
  // With no icon text of its own, a QAction derives one from its text and resolves the ampersands,
  // so the doubled one comes back as a single one.
  EXPECT_EQ(item("GetInfo")->iconText(), "Get R&D Rack Info…");
}

TEST_F(MainWindowTest, ContextMenuEntriesFollowTheSelectedDevice) {
  showActive();
  const auto real = addDevice("Studio 1", DeviceKind::Real, "KV-40");
  const auto sim = addDevice("Sim 3", DeviceKind::Simulated, "KV-90");
  const auto kernel = addDevice("Korvel in Kernel", DeviceKind::Kernel, "Kernel");
  const auto boot = addDevice("Kinetis Bootloader", DeviceKind::Bootloader, "");
  window->UpdateKVList();
  const int rowPitch = KVListBox::kRowHeight;

  // One selected device with Option up or down. Option adds a console entry for the real and the
  // kernel device, and nothing for the simulated one.
  struct Case {
    std::shared_ptr<Korvel> device;
    bool option;
    QStringList expected;  // empty: no menu
  };
  const std::vector<Case> cases = {
      {real, false,
       {"Rename|Rename Studio 1…", "GetInfo|Get Studio 1 Info…", "none|-",
        "SaveKorvelSettingstoFile|Save Studio 1 Settings to File…",
        "LoadKorvelSettingsfromFile|Load Studio 1 Settings from File…", "none|-",
        "MI_SetDefaults|Set all Studio 1 Settings to Default…"}},
      {real, true,
       {"Rename|Rename Studio 1…", "GetInfo|Get Studio 1 Info…", "none|-",
        "SaveKorvelSettingstoFile|Save Studio 1 Settings to File…",
        "LoadKorvelSettingsfromFile|Load Studio 1 Settings from File…", "none|-",
        "MI_SetDefaults|Set all Studio 1 Settings to Default…", "none|-",
        "MI_OpenConsoleWin|Open Studio 1 Console…"}},
      {sim, false, {"GetInfo|Get Sim 3 Info…"}},
      {sim, true, {"GetInfo|Get Sim 3 Info…"}},
      {kernel, false, {"GetInfo|Get Korvel in Kernel Info…"}},
      {kernel, true,
       {"GetInfo|Get Korvel in Kernel Info…", "none|-", "MI_OpenConsoleWin|Open Korvel in Kernel Console…"}},
      {boot, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device->name.toStdString() + (c.option ? " with Option" : ""));
    select(c.device);
    InputState::Fake fake;
    // Set again for each case, because setFake replaces the whole state and would otherwise drop
    // the frontmost flag.
    fake.frontmost = true;
    fake.alt = c.option;
    InputState::setFake(fake);
    // The menu is the selected device's whichever device row is under the pointer.
    for (int row = 0; row < list->RowCount(); ++row) {
      // A new menu for each row, since the handler adds its entries to the one it is given and a
      // reused menu would collect them.
      QMenu menu;
      // The point lies 10 below the top of the row: row 0 is hit at 10, row 2 at twice the row
      // height plus 10.
      const bool shown = window->KVListBox_ConstructContextualMenu(&menu, 10, row * rowPitch + 10);
      // The return value says whether a menu is to be shown, so it must be false for the
      // bootloader, whose list is empty.
      EXPECT_EQ(shown, !c.expected.isEmpty());
      EXPECT_EQ(entries(menu), c.expected);
    }
  }
  InputState::clearFake();

  // Below the last row there is no menu.
  select(real);
  QMenu below;
  // Rows count from 0, so the row count used as an index gives the first position past the last
  // row.
  EXPECT_FALSE(window->KVListBox_ConstructContextualMenu(&below, 10, list->RowCount() * rowPitch + 10));
  EXPECT_TRUE(below.actions().isEmpty());
}

TEST_F(MainWindowTest, ContextMenuSaveEntryUsesOptionOfTheEventAndItsEntriesRunTheCommands) {
  showActive();
  const auto real = addDevice("Studio 1", DeviceKind::Real, "KV-40");
  select(real);
  {
    AltHeld alt(window.get());
    QMenu menu;
    ASSERT_TRUE(window->KVListBox_ConstructContextualMenu(&menu, 10, 10));
    QStringList texts;
    for (QAction* a : menu.actions()) texts << a->text();
    // The context menu writes "simulator file" in lower case, unlike the menu bar, so the two
    // texts cannot share one expectation.
    EXPECT_TRUE(texts.contains("Save simulator file for KV-40…"));
  }
  QMenu menu;
  // Alt was released at the end of the block above, so this menu holds the ordinary save entry and
  // its trigger records SettingsSave.
  ASSERT_TRUE(window->KVListBox_ConstructContextualMenu(&menu, 10, 10));
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) a->trigger();
  // The commands follow the order of the entries. Separators are skipped above because they stand
  // for no command.
  EXPECT_EQ(real->commands,
            QStringList({"OpenRenameWindow", "GetInfo", "SettingsSave", "SettingsLoad", "SetAllToDefault"}));
}

TEST_F(MainWindowTest, MinimizeWindowMinimisesAndCloseWindowIgnoresAMinimisedWindow) {
  showActive();
  EXPECT_FALSE(window->_MinimizeWindow_Action());
  // The window system may report the minimised state a little later, so the test waits for it
  // before it tries to close.
  ASSERT_TRUE(QTest::qWaitFor([&] { return WindowFrame::isMinimized(window.get()); }));
  // A marker that no stored frame would contain. If closing went ahead and saved the frame, the
  // marker would be overwritten.
  PrefManager::SetPref("Korvel Control-win-top", "x");
  EXPECT_FALSE(window->_CloseWindow_Action());
  EXPECT_EQ(PrefManager::GetPref("Korvel Control-win-top"), "x") << "nothing stored";
  EXPECT_FALSE(window->appQuitting);
}

TEST_F(MainWindowTest, BackgroundClickTakesTheKeyboardFocusAway) {
  showActive();
  auto* field = new QLineEdit(window->panelArea());
  field->setGeometry(300, 10, 200, 24);
  field->show();
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  // The point is clear of the field, which spans 300 to 500 across and 10 to 34 down, and of the
  // list, which is 252 wide. The click therefore lands on the bare panel.
  QTest::mouseClick(window->panelArea(), Qt::LeftButton, Qt::ControlModifier, QPoint(600, 300));
  EXPECT_FALSE(field->hasFocus());
  // The focus must not pass on to another widget of the window; nothing holds it afterwards.
  EXPECT_EQ(window->focusWidget(), nullptr);
}

namespace {
// The main window's own Show grows a frame left below its minimum back to it;
// every way of showing the window again goes through it.
class CountingMainWindow : public MainWindow {
 public:
  // Counts the call and then runs the real Show, so the window still becomes visible. It works
  // only because callers reach Show through the virtual call.
  void Show() override {
    ++shows;
    MainWindow::Show();
  }
  int shows = 0;
};

TEST_F(MainWindowTest, ShowingItAgainGoesThroughItsOwnShow) {
  CountingMainWindow counting;
  // Activating the program acts on the app's main window, so the counting window has to take that
  // place first.
  app->mainWin = &counting;
  struct Way {
    const char* what;
    std::function<void()> show;
  };
  const Way ways[] = {
      {"activation of the program", [this] { app->Event_Activate(); }},
      {"its Window menu item", [&counting] {
         const qsizetype index = WindowMenuManager::FindWindowIndex(&counting);
         // The assertion leaves only this lambda. The window then stays hidden, and the visibility
         // check in the loop fails as well.
         ASSERT_GE(index, 0);
         WindowMenuManager::WindowMenuItems()[index]->trigger();
       }},
  };
  for (const Way& w : ways) {
    counting.hide();
    // Reset for each way, so that the count of one covers a single showing and not the ones before
    // it.
    counting.shows = 0;
    w.show();
    EXPECT_TRUE(counting.isVisible()) << w.what;
    EXPECT_EQ(counting.shows, 1) << w.what;
  }
  // The counting window dies at the end of this test, before TearDown runs, so the app must stop
  // pointing at it here.
  app->mainWin = window.get();
}
}  // namespace
