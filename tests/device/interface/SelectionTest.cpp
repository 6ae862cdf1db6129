// Selecting and deselecting a device: its panel and the toolbar's device
// items; the device's own windows.
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QToolBar>
#include <QUrl>
#include <map>

#include "DeviceFixture.h"
#include "app/App.h"
#include "app/MainWindow.h"
#include "core/HalvCoreGUI.h"
#include "device/interface/SupportPage.h"
#include "device/link/Tavi.h"
#include "selection_link/ControlScreenSelectionInd.h"
#include "windows/ConsoleWindow.h"
#include "windows/InfoWindow.h"
#include "widgets/KVTextField.h"
#include "windows/RenameWindow.h"

namespace {

// Drives a device through the app's selection calls and compares the panel's visibility and the
// enabled state of four toolbar items with the expected outcome. SelectionTest supplies a real
// MainWindow, published through theApp()->mainWin, plus a device with three menus. The selection
// tests prepare kv, often with BuildInterface(), then call select() and read the toolbar back
// through items(). The later tests call the device's window and update methods directly, with a
// recorder standing in for the browser.
const QStringList kDeviceItems = {"SaveSettings", "LoadSettings", "ScreenSelectTB", "Info"};

class CountingIndicator : public ControlScreenSelectionInd {
 public:
  int redraws = 0;
  void SpecialUpdateDisplay() override { ++redraws; }
};

// QDesktopServices invokes open by its name through Qt's meta-object system, so the slot needs
// Q_OBJECT and the moc include that ends the file.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.append(url); }
};

class SelectionTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    window = std::make_unique<MainWindow>();
    theApp()->mainWin = window.get();
    // All three menus list the same control, since the tests only need distinct menu indices: 0 to
    // 2 are valid, and 1 and 2 are used below.
    addControl(10, 1);
    addMenu(QStringLiteral("A"), {10});
    addMenu(QStringLiteral("B"), {10});
    addMenu(QStringLiteral("C"), {10});
  }

  // The selection is cleared before the base teardown, while the window still exists. mainWin is a
  // raw pointer to a window this fixture owns, so it is nulled before reset() destroys the window.
  void TearDown() override {
    theApp()->setSelectedKV(nullptr);
    DeviceFixture::TearDown();
    theApp()->mainWin = nullptr;
    theApp()->renameWin = nullptr;
    window.reset();
  }

  void setAllItems(bool enabled) {
    for (const QString& name : kDeviceItems) window->EnableToolItem(name, enabled);
  }

  std::map<QString, bool> items() const {
    std::map<QString, bool> state;
    for (const QString& name : kDeviceItems) {
      QAction* item = HalvCoreGUI::GetToolButton(window->findChild<QToolBar*>(), name);
      // A missing item reads as disabled, so only an expected true also proves that the item
      // exists.
      state[name] = item && item->isEnabled();
    }
    return state;
  }

  // The keys must match kDeviceItems exactly, because the maps are compared whole.
  static std::map<QString, bool> expect(bool save, bool load, bool screen, bool info) {
    return {{"SaveSettings", save}, {"LoadSettings", load}, {"ScreenSelectTB", screen}, {"Info", info}};
  }

  void select() {
    theApp()->setSelectedKV(kv);
    kv->Selected(true);
  }

  std::unique_ptr<MainWindow> window;
};

TEST_F(SelectionTest, ToolbarFollowsTheSelectedDevice) {
  struct Case {
    const char* name;
    bool simulated;
    bool built;
    bool withTavi;
    bool itemsBefore;
    std::map<QString, bool> itemsAfter;
    bool panelShown;
  };
  // The runs with items left enabled tell "switched off" from "not touched". A simulated device
  // turns Info on and ScreenSelectTB off but leaves save and load as they were: all on before
  // gives true, true, false, true after. An unbuilt real device touches none of the four.
  const std::vector<Case> cases = {
      {"real, built, with screen selection", false, true, true, false, expect(true, true, true, true), true},
      {"real, built, without screen selection", false, true, false, false, expect(true, true, false, true), true},
      {"simulated", true, false, false, false, expect(false, false, false, true), true},
      {"simulated, items left enabled", true, false, false, true, expect(true, true, false, true), true},
      {"real, not built yet", false, false, true, false, expect(false, false, false, false), false},
      {"real, not built yet, items left enabled", false, false, false, true, expect(true, true, true, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh device per case keeps the built interface and link state of one case out of the
    // next.
    releaseDevice(kv);
    kv = makeDevice();
    addControl(10, 1);
    addMenu(QStringLiteral("A"), {10});
    kv->simulated = c.simulated;
    if (c.withTavi) kv->myTavi = std::make_shared<Tavi>(kv);
    if (c.built) kv->BuildInterface();
    // Starting from a state other than kStateRefresh makes the move to steady refresh visible;
    // only a real, built device makes it.
    kv->commControlState = Korvel::kStateWaitControlValue;
    setAllItems(c.itemsBefore);

    select();

    EXPECT_EQ(items(), c.itemsAfter);
    EXPECT_EQ(!kv->menuContainer->isHidden(), c.panelShown);
    const bool steady = !c.simulated && c.built;
    EXPECT_EQ(kv->commControlState, steady ? Korvel::kStateRefresh : Korvel::kStateWaitControlValue);
    // No simulated case calls BuildInterface() itself, so the built status here comes from the
    // selection.
    if (c.simulated) {
      EXPECT_EQ(kv->interfaceStatus, Korvel::kInterfaceBuilt);
    }
  }
}

TEST_F(SelectionTest, DeselectingHidesThePanelAndDisablesTheItems) {
  kv->BuildInterface();
  select();
  kv->Selected(false);
  EXPECT_TRUE(kv->menuContainer->isHidden());
  EXPECT_EQ(items(), expect(false, false, false, false));
}

TEST_F(SelectionTest, DeselectingAClosedDeviceChangesNothing) {
  kv->BuildInterface();
  select();
  // Only the status changes, so the panel and items stay as select() left them and show whether
  // Selected(false) acted.
  kv->interfaceStatus = Korvel::kInterfaceClosed;
  kv->Selected(false);
  EXPECT_FALSE(kv->menuContainer->isHidden());
  EXPECT_EQ(items(), expect(true, true, false, true));
}

TEST_F(SelectionTest, SelectingAgainShowsTheMenuChosenLast) {
  kv->BuildInterface();
  select();
  kv->menuContainer->SelectMenu(2);
  kv->Selected(false);
  kv->menuContainer->MenuListBox()->clearSelection();
  select();
  EXPECT_EQ(kv->menuContainer->MenuTabPanel()->currentIndex(), 2);
  EXPECT_EQ(kv->menuContainer->MenuListBox()->currentRow(), 2);
}

TEST_F(SelectionTest, ARealPanelBuiltWhileSelectedIsShownOnItsMenu) {
  kv->menuSelected = 1;
  select();
  EXPECT_TRUE(kv->menuContainer->isHidden());
  EXPECT_EQ(items(), expect(false, false, false, false));

  // There is no second select(): building alone must notice that the device is already selected,
  // show the panel on menu 1 and enable the items.
  kv->BuildInterface();  // the link, once the description is complete

  EXPECT_FALSE(kv->menuContainer->isHidden());
  EXPECT_EQ(kv->menuContainer->MenuTabPanel()->currentIndex(), 1);
  EXPECT_EQ(items(), expect(true, true, false, true));
}

TEST_F(SelectionTest, TheIndicatorIsRedrawnAtEverySelection) {
  kv->myTavi = std::make_shared<Tavi>(kv);
  auto* indicator = new CountingIndicator;
  kv->myTavi->setMyControlScreenSelectionInd(indicator);
  kv->BuildInterface();
  select();
  // No deselection comes between, so selecting the current device again must still redraw. The
  // exact count of 2 also shows that BuildInterface() added none.
  select();
  EXPECT_EQ(indicator->redraws, 2);
  delete indicator;
}

TEST_F(SelectionTest, ScreenSelectionWithoutIndicatorSkipsTheRedraw) {
  // The Tavi alone enables ScreenSelectTB; its indicator is never set, and selection has to cope
  // with that.
  kv->myTavi = std::make_shared<Tavi>(kv);
  kv->BuildInterface();
  select();
  EXPECT_EQ(items(), expect(true, true, true, true));
}

TEST_F(SelectionTest, InfoAndConsoleWindowsAreMadeOnce) {
  kv->GetInfo();
  // A QPointer turns null if the window is destroyed, so the later comparison cannot match a stale
  // address.
  QPointer<InfoWindow> info = kv->GetInfoWindow;
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->isVisible());
  // Hiding first makes the next visibility check prove that GetInfo() shows the existing window
  // again.
  info->hide();
  kv->GetInfo();
  EXPECT_EQ(kv->GetInfoWindow, info);
  EXPECT_TRUE(info->isVisible());

  kv->OpenConsole();
  QPointer<ConsoleWindow> console = kv->myConsoleWindow;
  ASSERT_TRUE(console);
  kv->OpenConsole();
  EXPECT_EQ(kv->myConsoleWindow, console);
  EXPECT_TRUE(console->isVisible());
  delete info.data();
  delete console.data();
}

TEST_F(SelectionTest, EveryRenameOpensANewWindowWithTheNameSelected) {
  kv->name = QStringLiteral("Studio A");
  kv->OpenRenameWindow();
  RenameWindow* first = theApp()->renameWin;
  ASSERT_NE(first, nullptr);
  kv->OpenRenameWindow();
  RenameWindow* second = theApp()->renameWin;
  ASSERT_NE(second, nullptr);
  // renameWin tracks just the latest window, so the first pointer is kept here to check that both
  // exist side by side.
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->isVisible());  // an open rename window is left open
  EXPECT_EQ(second->Owner, kv);
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second->NameField->text(), QStringLiteral("Studio A"));
  EXPECT_EQ(second->NameField->selectedText(), QStringLiteral("Studio A"));
}

TEST_F(SelectionTest, UpdatesOpenTheSupportPage) {
  UrlRecorder recorder;
  // Https addresses now go to the recorder instead of a browser. The handler is removed before the
  // assertions, since a failed ASSERT returns early and would leave it pointing at a destroyed
  // local.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
  kv->GetUpdates();
  // A second device shows that the address does not depend on which device asks.
  auto other = makeDevice();
  other->GetUpdates();
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(recorder.opened.size(), 2);
  EXPECT_EQ(recorder.opened[0], QUrl(kSupportPageAddress));
  EXPECT_EQ(recorder.opened[1], recorder.opened[0]);
  EXPECT_EQ(recorder.opened[0].path(), QStringLiteral("/support/korvel-support/"));
  releaseDevice(other);
}

}  // namespace

#include "SelectionTest.moc"
