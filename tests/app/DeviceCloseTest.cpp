// A device that leaves, against the emulator with the real application and
// main window: the toolbar and the Framepicker switch belong to the selected
// device and to the device Framepicker serves, and another device's going
// leaves them alone.
#include <gtest/gtest.h>

#include <QTest>

#include "EmulatedApp.h"
#include "app/MainMenu.h"
#include "app/MainToolbar.h"
#include "core/HalvCoreGUI.h"
#include "device/interface/MenuContainer.h"
#include "selection_link/FramepickerIPC.h"
#include "selection_link/FramepickerPeer.h"
#include "support/FramepickerStandIn.h"

namespace {

using emulatedapp::bootloaderDevice;

const QString kTaviDesk = QStringLiteral("S100");
const QString kStudioA = QStringLiteral("S200");
const QString kStudioB = QStringLiteral("S300");

emulator::DeviceConfig namedDevice(const char* name, const QString& serial, bool screenSelection) {
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.label = name;
  config.description.name = name;
  config.description.serialNumber = serial.toStdString();
  if (screenSelection) config.tavi = emulator::TaviState{};
  return config;
}

// The toolbar's device items.
const QStringList kToolItems{"SaveSettings", "LoadSettings", "ScreenSelectTB", "Info"};
const std::string kAllToolItems = kToolItems.join(' ').toStdString();

// Tavi Desk and Studio B have a screen selection, Studio A has none, and a
// fourth device waits in its bootloader.
struct ThreeDevicesAndABootloader : emulatedapp::EmulatedApp {
  ThreeDevicesAndABootloader() {
    bus.add(namedDevice("Tavi Desk", kTaviDesk, true));
    bus.add(namedDevice("Studio A", kStudioA, false));
    bus.add(namedDevice("Studio B", kStudioB, true));
    bus.add(bootloaderDevice(), -1).plugIn(0, emulator::Mode::Bootloader);
    window->show();
  }

  static bool ready(const std::shared_ptr<Korvel>& kv) {
    return kv && kv->interfaceStatus == Korvel::kInterfaceBuilt &&
           (kv->commControlState == Korvel::kStateRefresh || kv->commControlState == Korvel::kStateWaitRefresh);
  }
  bool allReady() const {
    return ready(bySerial(kTaviDesk)) && ready(bySerial(kStudioA)) && ready(bySerial(kStudioB)) &&
           bySerial(kTaviDesk)->myTavi && bySerial(kStudioB)->myTavi && bootloader();
  }
  // Clicks the device's row, as the user does.
  void select(const std::shared_ptr<Korvel>& kv) {
    KVListBox* list = window->KVListBox;
    for (int row = 0; row < list->RowCount(); ++row) {
      if (list->RowTag(row) != kv->id()) continue;
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
      return;
    }
    ADD_FAILURE() << "no row for " << kv->name.toStdString();
  }
  QAction* toolItem(const QString& name) const { return HalvCoreGUI::GetToolButton(window->myToolbar, name); }
  std::string enabledToolItems() const {
    QStringList enabled;
    for (const QString& name : kToolItems)
      if (toolItem(name)->isEnabled()) enabled.append(name);
    return enabled.join(' ').toStdString();
  }
  static bool panelShown(const Korvel& kv) { return kv.menuContainer && kv.menuContainer->isVisible(); }
  void pressSwitch() {
    QTest::mouseClick(window->myToolbar->widgetForAction(window->myToolbar->ScreenSelectTB), Qt::LeftButton);
  }
  std::string switchText() const { return window->myToolbar->ScreenSelectTB->text().toStdString(); }
  static std::string menuText() { return MainMenu::Item(QStringLiteral("MI_ShowFramepicker"))->text().toStdString(); }
  // Unplugs the device and runs until the program has let it go.
  bool unplug(const std::shared_ptr<Korvel>& kv) {
    emulator::Device* device = bus.find(kv->kboot ? "Boot" : kv->name.toStdString());
    if (!device) return false;
    device->unplug(tick);
    return runUntil([&] { return !theApp()->connectedKorvels.contains(kv); });
  }
};

// Selected, Tavi Desk keeps its enabled items and its panel whichever other
// device leaves: one with an open link, one in its bootloader (gone at the
// next scan), one with a screen selection. When Tavi Desk itself leaves, its
// items are disabled.
TEST(DeviceClose, AnotherDeviceLeavingLeavesTheSelectedDevicesItemsAlone) {
  using World = ThreeDevicesAndABootloader;
  const struct {
    const char* leaving;
    std::function<std::shared_ptr<Korvel>(const World&)> device;
    bool selectedLeaves;
  } cases[] = {
      {"a device", [](const World& w) { return w.bySerial(kStudioA); }, false},
      {"a bootloader device", [](const World& w) { return w.bootloader(); }, false},
      {"a device with a screen selection", [](const World& w) { return w.bySerial(kStudioB); }, false},
      {"the selected device", [](const World& w) { return w.bySerial(kTaviDesk); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaving);
    World world;
    ASSERT_TRUE(world.runUntil([&] { return world.allReady(); })) << world.log.lines.join('\n').toStdString();
    const std::shared_ptr<Korvel> desk = world.bySerial(kTaviDesk);
    world.select(desk);
    ASSERT_TRUE(theApp()->selectedKV() == desk);
    ASSERT_EQ(world.enabledToolItems(), kAllToolItems);
    ASSERT_TRUE(World::panelShown(*desk));
    ASSERT_TRUE(MainMenu::Item(QStringLiteral("MI_ShowFramepicker"))->isEnabled());

    const std::shared_ptr<Korvel> leaving = c.device(world);
    ASSERT_TRUE(leaving);
    ASSERT_TRUE(world.unplug(leaving));
    EXPECT_EQ(leaving->korvelStatus, Korvel::kStatusClosed);
    if (c.selectedLeaves) {
      EXPECT_EQ(world.enabledToolItems(), "");
      EXPECT_FALSE(World::panelShown(*desk));
      EXPECT_FALSE(theApp()->selectedKV());
      EXPECT_FALSE(MainMenu::Item(QStringLiteral("MI_ShowFramepicker"))->isEnabled());
      EXPECT_FALSE(MainMenu::Item(QStringLiteral("MI_OpenConsoleWin"))->isEnabled());
      continue;
    }
    EXPECT_EQ(world.enabledToolItems(), kAllToolItems);
    EXPECT_TRUE(World::panelShown(*desk));
    EXPECT_TRUE(theApp()->selectedKV() == desk);
    EXPECT_TRUE(world.window->KVListBox->RowTag(world.window->KVListBox->ListIndex()) == desk->id());
    EXPECT_TRUE(MainMenu::Item(QStringLiteral("MI_ShowFramepicker"))->isEnabled());
  }
}

// Framepicker runs for the selected Tavi Desk when Studio B, whose screen
// selection it does not serve, leaves: the switch still offers to hide it,
// Framepicker is not told to quit, and the switch then stops it.
TEST(DeviceClose, AnotherScreenSelectionDeviceLeavingLeavesTheFramepickerSwitchAlone) {
  FramepickerStandIn framepicker;
  ThreeDevicesAndABootloader world;
  ASSERT_TRUE(world.runUntil([&] { return world.allReady(); })) << world.log.lines.join('\n').toStdString();
  const std::shared_ptr<Korvel> desk = world.bySerial(kTaviDesk);
  world.select(desk);
  world.pressSwitch();
  FramepickerPeer peer;
  ASSERT_TRUE(peer.start());
  ASSERT_EQ(peer.read(10).size(), 10);  // the selection's screen and colour
  ASSERT_TRUE(FramepickerIPC::activeTavi.lock() == desk);
  ASSERT_EQ(world.switchText(), "Hide Selection");
  ASSERT_EQ(ThreeDevicesAndABootloader::menuText(), "Hide Selection");

  ASSERT_TRUE(world.unplug(world.bySerial(kStudioB)));
  EXPECT_EQ(world.switchText(), "Hide Selection");
  EXPECT_EQ(ThreeDevicesAndABootloader::menuText(), "Hide Selection");
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kConnected);
  EXPECT_TRUE(FramepickerIPC::activeTavi.lock() == desk);
  QTest::qWait(50);
  EXPECT_EQ(peer.listen->bytesAvailable(), 0) << "Framepicker was told something";
  EXPECT_EQ(peer.talk.state(), QLocalSocket::ConnectedState);

  world.pressSwitch();
  EXPECT_EQ(peer.read(5).toHex(' ').toUpper().toStdString(), "05 01 01 F0 09");  // quit
  EXPECT_EQ(world.switchText(), "Show Selection");
  EXPECT_EQ(ThreeDevicesAndABootloader::menuText(), "Show Selection");
  EXPECT_FALSE(FramepickerIPC::activeTavi.lock());
  peer.talk.disconnectFromServer();
  EXPECT_TRUE(QTest::qWaitFor([] { return FramepickerIPC::taviAppStatus == FramepickerIPC::kNotRunning; }, 5000));
}

}  // namespace
