// The main toolbar: its items, the enabling by name and the actions.
#include <QLineEdit>

#include "MainWindowFixture.h"
#include "core/HalvCoreGUI.h"
#include "selection_link/FramepickerIPC.h"
#include "support/FramepickerStandIn.h"

namespace {


}  // namespace

// With no device selected, RebuildList is the one enabled button. The two spacers are actions of
// the toolbar as well, so they count towards the seven and report enabled.
TEST_F(MainWindowTest, ToolbarHasItsSevenItemsInOrder) {
  struct Expected {
    const char* name;
    const char* caption;
    bool button;
    bool enabled;
  };
  const Expected expected[] = {
      {"RebuildList", "Rebuild List", true, true},   {"SpacerTB1", "Untitled", false, true},
      {"SaveSettings", "Save KV Settings", true, false}, {"LoadSettings", "Load KV Settings", true, false},
      {"FlexSpaceToolItem1", "Untitled", false, true}, {"ScreenSelectTB", "Framepicker", true, false},
      {"Info", "KV Info", true, false},
  };
  const QList<QAction*> items = window->myToolbar->actions();
  // An assertion rather than an expectation, because the loop below indexes items up to 6 and must
  // not run on a shorter list.
  ASSERT_EQ(items.size(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(items[i]->objectName(), expected[i].name);
    EXPECT_EQ(items[i]->text(), expected[i].caption);
    EXPECT_EQ(items[i]->isEnabled(), expected[i].enabled);
    // Buttons carry an icon and spacers carry none, so the null state is expected to be the
    // reverse of the button flag.
    EXPECT_EQ(items[i]->icon().isNull(), !expected[i].button);
  }
  EXPECT_EQ(window->myToolbar->SaveSettings, items[2]);
  // The lower case name must find the item whose object name is ScreenSelectTB, so this lookup
  // ignores case too.
  EXPECT_EQ(HalvCoreGUI::GetToolButton(window->myToolbar, "screenselecttb"), window->myToolbar->ScreenSelectTB);
}

TEST_F(MainWindowTest, EnableToolItemMatchesNamesIgnoringCase) {
  window->EnableToolItem("info", true);
  EXPECT_TRUE(window->myToolbar->Info->isEnabled());
  // None of the seven items has this name. The call must pass without effect, which the loop
  // checks on the three buttons that are still disabled.
  window->EnableToolItem("NavvoTB", true);
  for (QAction* item : {window->myToolbar->SaveSettings, window->myToolbar->LoadSettings,
                        window->myToolbar->ScreenSelectTB})
    EXPECT_FALSE(item->isEnabled());
  window->EnableToolItem("INFO", false);
  EXPECT_FALSE(window->myToolbar->Info->isEnabled());
}

TEST_F(MainWindowTest, SelectingADeviceSetsTheToolbarByItsKind) {
  const auto real = addDevice("Studio 1", DeviceKind::RealWithTavi);
  const auto sim = addDevice("Sim 2", DeviceKind::Simulated);
  MainToolbar* bar = window->myToolbar;
  // The real device comes first so that the simulated one has to switch buttons off again. In the
  // other order, buttons that were never enabled would pass the same checks.
  select(real);
  EXPECT_TRUE(bar->SaveSettings->isEnabled());
  EXPECT_TRUE(bar->ScreenSelectTB->isEnabled());
  EXPECT_TRUE(bar->Info->isEnabled());
  select(sim);
  EXPECT_FALSE(bar->SaveSettings->isEnabled());
  EXPECT_FALSE(bar->ScreenSelectTB->isEnabled());
  EXPECT_TRUE(bar->Info->isEnabled());
}

TEST_F(MainWindowTest, DeviceButtonsActOnTheSelectedDeviceAndSaveIgnoresOption) {
  showActive();
  MainToolbar* bar = window->myToolbar;
  // Nothing selected: nothing happens.
  window->myToolbar_Action(bar, bar->Info);
  const auto kv = addDevice("Studio 1");
  addDevice("Studio 2");
  select(kv);
  window->myToolbar_Action(bar, bar->Info);
  window->myToolbar_Action(bar, bar->LoadSettings);
  {
    AltHeld alt(window.get());
    // Alt turns the menu bar's save command into the simulator file. The toolbar button must still
    // record SettingsSave, not SimulatorSave.
    window->myToolbar_Action(bar, bar->SaveSettings);
  }
  window->myToolbar_Action(bar, bar->SpacerTB1);
  // Five calls leave three entries: the first Info had no selected device and the spacer stands
  // for no command.
  EXPECT_EQ(kv->commands, QStringList({"GetInfo", "SettingsLoad", "SettingsSave"}));
  // A click on the button runs the same action.
  bar->widgetForAction(bar->Info)->setFocus();
  QTest::mouseClick(bar->widgetForAction(bar->Info), Qt::LeftButton);
  // The last entry before the click was SettingsSave, so GetInfo in last place can only come from
  // the click.
  EXPECT_EQ(kv->commands.last(), "GetInfo");
}

TEST_F(MainWindowTest, FramepickerSwitchStartsOnlyFromNotRunningForASelectedDevice) {
  FramepickerStandIn framepicker;
  MainToolbar* bar = window->myToolbar;
  QAction* menuItem = item("MI_ShowFramepicker");

  // No device: the stop path, with both texts.
  window->myToolbar_Action(bar, bar->ScreenSelectTB);
  EXPECT_EQ(bar->ScreenSelectTB->text(), "Show Selection");
  EXPECT_EQ(menuItem->text(), "Show Selection");

  const auto kv = addDevice("Studio 1", DeviceKind::RealWithTavi);
  select(kv);
  window->myToolbar_Action(bar, bar->ScreenSelectTB);
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kStarting);
  // activeTavi holds the device weakly, so it has to be locked before it can be compared.
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), kv);
  EXPECT_EQ(bar->ScreenSelectTB->text(), "Hide Selection");
  EXPECT_EQ(menuItem->text(), "Hide Selection");

  // Still starting: the switch stops it again. No connection was made whose
  // end would bring the link to rest, so the stop does.
  window->myToolbar_Action(bar, bar->ScreenSelectTB);
  // The device is still alive through kv and the registry, so a null here means that the link let
  // go of it, not that the pointer expired.
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
  EXPECT_TRUE(FramepickerIPC::TaviListener.isNull());
  EXPECT_EQ(bar->ScreenSelectTB->text(), "Show Selection");
  EXPECT_EQ(menuItem->text(), "Show Selection");

  // The menu command applies the same rule to the same button.
  EXPECT_FALSE(MainMenu::Dispatch("MI_ShowFramepicker"));
  // The stop above left the status at kNotRunning with the device still selected, so the menu
  // command takes the start path and both texts change together.
  EXPECT_EQ(bar->ScreenSelectTB->text(), "Hide Selection");
  EXPECT_EQ(menuItem->text(), "Hide Selection");

  // A Framepicker that cannot start leaves the switch offering to show it.
  FramepickerIPC::SelectorDeactivate();
  // The switch starts only from this status. Setting it by hand makes sure that the next call
  // attempts a start and does not take the stop path.
  FramepickerIPC::taviAppStatus = FramepickerIPC::kNotRunning;
  QFile::remove(framepicker.executable());
  window->myToolbar_Action(bar, bar->ScreenSelectTB);
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
  EXPECT_EQ(bar->ScreenSelectTB->text(), "Show Selection");
  EXPECT_EQ(menuItem->text(), "Show Selection");
}

TEST_F(MainWindowTest, RebuildListTakesTheFocusAwayFirstThenRebuilds) {
  ListedHidBackend hid;
  ScopedHidBackend useHid(hid);
  showActive();
  auto* field = new QLineEdit(window->panelArea());
  field->setGeometry(300, 10, 200, 24);
  field->show();
  field->setFocus();
  // The field must really hold the focus before the button acts, or the check that it lost the
  // focus would pass without proving anything.
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  addDevice("Studio 1");
  window->UpdateKVList();
  // Enabled by hand, as no device is selected. The last check can then see the rebuild switch it
  // off.
  window->EnableToolItem("Info", true);
  window->myToolbar_Action(window->myToolbar, window->myToolbar->RebuildList);
  EXPECT_FALSE(field->hasFocus());
  EXPECT_TRUE(app->connectedKorvels.isEmpty());
  EXPECT_EQ(list->RowCount(), 0);
  // The rebuild scans for devices once. The listed backend offers none, so the registry and the
  // list stay empty after Studio 1 is dropped.
  EXPECT_EQ(hid.enumerations, 1);
  EXPECT_FALSE(window->myToolbar->Info->isEnabled());
}
