// The application's menu commands, chosen by item name as the menu bar does.
#include <QDesktopServices>
#include <QUrl>

#include "MainWindowFixture.h"
#include "windows/AboutWindow.h"
#include "windows/PreferenceWindow.h"

namespace {

// Receives the addresses that commands open in the browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // Qt calls the handler by its slot name through the meta-object, which is why the class needs
  // Q_OBJECT and open must be a slot. Both schemes are caught, so no real browser starts.
  UrlCatcher() {
    QDesktopServices::setUrlHandler("https", this, "open");
    QDesktopServices::setUrlHandler("http", this, "open");
  }
  // The handlers are registered for the whole process and would otherwise outlast this object.
  ~UrlCatcher() override {
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
  }
  QStringList opened;
 public slots:
  void open(const QUrl& url) { opened << url.toString(); }
};

}  // namespace

// Runs the table twice, without and with a selection. The expected answer is the same both times:
// GetInfo answers false even when it reaches the device, so the recorded operation, not the
// answer, shows that the command ran.
TEST_F(MainWindowTest, DeviceCommandsCallTheSelectedDevicesOperation) {
  struct Case {
    const char* item;
    const char* operation;
    bool result;
  };
  const Case cases[] = {
      {"GetInfo", "GetInfo", false},
      {"GetSoftwareUpdates", "GetUpdates", false},
      {"LoadKorvelSettingsfromFile", "SettingsLoad", false},
      {"MI_SetDefaults", "SetAllToDefault", false},
      {"Rename", "OpenRenameWindow", false},
      {"UpdateSoftware", "UpdateSoftware", false},
      {"SaveKorvelSettingstoFile", "SettingsSave", false},
      {"MI_OpenConsoleWin", "OpenConsole", true},
  };
  const auto kv = addDevice("Studio 1");
  addDevice("Studio 2");
  // Without a selected device nothing is called; the console still answers true.
  for (const Case& c : cases) EXPECT_EQ(MainMenu::Dispatch(c.item), c.result) << c.item;
  EXPECT_TRUE(kv->commands.isEmpty());
  select(kv);
  for (const Case& c : cases) {
    // Emptied for each item, so the comparison also catches a command that calls two operations.
    kv->commands.clear();
    EXPECT_EQ(MainMenu::Dispatch(c.item), c.result) << c.item;
    EXPECT_EQ(kv->commands, QStringList{c.operation}) << c.item;
  }
}

// The same item is dispatched twice, first with Alt held for the event, then with Alt down only in
// the faked keyboard state. The order of the recorded list shows which dispatch gave which save.
TEST_F(MainWindowTest, SaveWithOptionForTheChoosingEventSavesTheSimulatorFile) {
  showActive();
  const auto kv = addDevice("Studio 1");
  select(kv);
  {
    AltHeld alt(window.get());
    MainMenu::Dispatch("SaveKorvelSettingstoFile");
  }
  // Alt held now but not for the event does not count.
  InputState::Fake fake;
  fake.frontmost = true;
  fake.alt = true;
  InputState::setFake(fake);
  MainMenu::Dispatch("SaveKorvelSettingstoFile");
  EXPECT_EQ(kv->commands, QStringList({"SimulatorSave", "SettingsSave"}));
}

TEST_F(MainWindowTest, ChoosingTheMenuItemWithTheMouseRunsItsCommand) {
  showActive();
  const auto kv = addDevice("Studio 1");
  select(kv);
  MainMenu* bar = MainMenu::instance();
  QMenu* file = MainMenu::Menu("FileMenu");
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(file->menuAction()).center());
  // The popup must be on screen before the click on its entry is sent.
  ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
  QAction* load = item("LoadKorvelSettingsfromFile");
  ASSERT_TRUE(load->isEnabled());
  QTest::mouseClick(file, Qt::LeftButton, Qt::NoModifier, file->actionGeometry(load).center());
  EXPECT_EQ(kv->commands, QStringList{"SettingsLoad"});
}

// Just the end of each address is compared, so the test does not depend on the host.
TEST_F(MainWindowTest, SupportAndBookmarkletPagesOpenInTheBrowser) {
  UrlCatcher urls;
  EXPECT_TRUE(MainMenu::Dispatch("MI_GetSupport"));
  EXPECT_TRUE(MainMenu::Dispatch("MI_TaviMagic"));
  ASSERT_EQ(urls.opened.size(), 2);
  EXPECT_TRUE(urls.opened[0].endsWith("/support/korvel-support/"));
  EXPECT_TRUE(urls.opened[1].endsWith("/support/korvel-support/tavimagic"));
}

TEST_F(MainWindowTest, PreferencesWindowIsMadeOnceAndKeptAboutWindowIsMadeAnewAfterClosing) {
  EXPECT_TRUE(MainMenu::Dispatch("OpenPrefWin"));
  PreferenceWindow* prefs = app->prefWin;
  ASSERT_NE(prefs, nullptr);
  EXPECT_TRUE(prefs->isVisible());
  // Closing hides this window without deleting it, so the pointer stays usable and the next
  // command must show the same object.
  prefs->close();
  EXPECT_FALSE(prefs->isVisible());
  MainMenu::Dispatch("OpenPrefWin");
  EXPECT_EQ(app->prefWin, prefs);
  EXPECT_TRUE(prefs->isVisible());
  prefs->hide();

  EXPECT_FALSE(MainMenu::Dispatch("MenuItemAbout"));
  AboutWindow* about = app->aboutWin;
  ASSERT_NE(about, nullptr);
  MainMenu::Dispatch("MenuItemAbout");
  EXPECT_EQ(app->aboutWin, about) << "an open About window is brought forward";
  about->close();
  // Checked straight after close(), with no event loop turn between. From here on the old pointer
  // must not be used.
  EXPECT_EQ(app->aboutWin, nullptr);
  MainMenu::Dispatch("MenuItemAbout");
  ASSERT_NE(app->aboutWin, nullptr);
  // Closes the second About window so that none stays open after the test.
  app->aboutWin->close();
}

#include "AppMenuCommandsTest.moc"
