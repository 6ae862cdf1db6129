/*
 * Checks the settings window: its layout, how it shows stored settings, and what each control
 * changes at once in the store, the device list, the menu cache folder and the link to
 * Framepicker. Most tests prepare the store and the shared values first and then call make(),
 * because the window takes them up when it is built; they then work the controls and read the
 * results back. The settings store, the FramepickerIPC values and the application's fields are
 * shared by the whole process, so the fixture sets them before each test and puts several back
 * afterwards. A test that points shared fields at its own local objects clears those pointers
 * itself before it ends.
 */
#include <QCloseEvent>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "WindowsTestSupport.h"
#include "app/KVListBox.h"
#include "app/MainMenu.h"
#include "core/HalvCore.h"
#include "core/MemoryBlockOperations.h"
#include "core/PrefManager.h"
#include "device/link/Korvel.h"
#include "selection_link/FramepickerIPC.h"
#include "support/LogCapture.h"
#include "widgets/PictureButton.h"
#include "windows/PreferenceWindow.h"

namespace {
using windowtest::WindowsTest;

// ASSERT_TRUE only leaves the function it stands in, so after a failed open the calling test is
// marked as failed but carries on. The file is closed when it goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Holds the window under test and gives each test an empty store and known Framepicker values. The
// window opened through the menu is not held here; the test that opens it deletes it itself.
class PreferenceWindowTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // A store of its own for each test, empty.
    static int run = 0;
    // The counter is static because GoogleTest makes a new fixture for each test. It gives the
    // names settings-window-1, settings-window-2 and so on, so no test sees what another has
    // stored.
    PrefManager::InitPrefs(QStringLiteral("settings-window-%1").arg(++run));
    // Set before a window is built, since the colour indicator shows this value from the start.
    FramepickerIPC::selectionFrameColor = FramepickerIPC::kDefaultFrameColor;
    FramepickerIPC::taviAppStatus = FramepickerIPC::kNotRunning;
    // The application object outlives the test, so its cache folder is remembered here and put
    // back in TearDown().
    savedCache = theApp()->cacheFolderItem;
  }
  void TearDown() override {
    // The window goes first, while the application's fields are still as the test left them.
    window.reset();
    theApp()->cacheFolderItem = savedCache;
    theApp()->prefWin = nullptr;
    FramepickerIPC::taviAppStatus = FramepickerIPC::kNotRunning;
    WindowsTest::TearDown();
  }
  // A second call builds the new window before the old one is destroyed, and references from the
  // earlier call are then no longer valid. Tests that loop over cases therefore take a new
  // reference each round.
  PreferenceWindow& make() {
    window = std::make_unique<PreferenceWindow>();
    return *window;
  }
  QWidget* page() const { return window->PrefPagePanel; }

  std::unique_ptr<PreferenceWindow> window;
  QString savedCache;
};

TEST_F(PreferenceWindowTest, ControlsAsLaidOut) {
  // Set before the window is built, because the title begins with the program's name.
  HalvCore::programName = QStringLiteral("Korvel Control");
  PreferenceWindow& w = make();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvel Control Settings"));
  EXPECT_EQ(w.PrefPagePanel->size(), QSize(520, 417));
  EXPECT_EQ(w.PrefPagePanel->count(), 2);
  EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "not resizable";
  // Positions are relative to the page that holds the controls, not to the window, so each page is
  // checked against its own widget.
  windowtest::expectLayout(
      {
          {"StaticText1", w.StaticText1, {20, 23, 133, 20}, "Korvel List:"},
          {"SimOnOpen", w.SimOnOpen, {165, 67, 248, 20}, "Load Simulated Korvels on Open"},
          {"ClearMenuCache", w.ClearMenuCache, {327, 112, 140, 22}, "Clear Menu Cache"},
          {"KVListSortSelect", w.KVListSortSelect, {165, 24, 125, 20}, ""},
          {"ClearMenuCacheLabel", w.ClearMenuCacheLabel, {53, 112, 247, 48},
           "Clearing the Menu Cache can resolve problems with loading Korvel Menus."},
      },
      w.PrefPagePanel->widget(PreferenceWindow::kGeneralPage));
  windowtest::expectLayout(
      {
          {"screen chooser", w.ScreenChooserArea, {20, 43, 480, 320}, ""},
          {"StaticText3", w.StaticText3, {49, 371, 137, 20}, "Framepicker Color"},
          {"SelectionScreenLabel", w.SelectionScreenLabel, {20, 14, 480, 20},
           "Click on the display you would like the Framepicker to appear."},
          {"ChangeColorButton", w.ChangeColorButton, {20, 369, 24, 24}, ""},
          {"ColorIndicator", w.ColorIndicator, {24, 373, 16, 16}, ""},
      },
      w.PrefPagePanel->widget(PreferenceWindow::kSelectionPage));
  EXPECT_EQ(w.StaticText1->font().pixelSize(), 13);
  EXPECT_EQ(w.SimOnOpen->font().pixelSize(), 13);
  EXPECT_EQ(w.StaticText3->font().pixelSize(), 13);
  EXPECT_EQ(w.KVListSortSelect->count(), 2);
  EXPECT_EQ(w.KVListSortSelect->itemText(0), QStringLiteral("Sort by Name"));
  EXPECT_EQ(w.KVListSortSelect->itemText(1), QStringLiteral("Sort by Model"));
  EXPECT_EQ(w.ChangeColorButton->focusPolicy(), Qt::NoFocus);
  // In milliseconds, so the screen chooser is refreshed twice a second.
  EXPECT_EQ(w.DisplaySelectionUpdateTimer->interval(), 500);

  struct Button {
    QAction* item;
    const char* name;
    const char* caption;
    bool pushed;
  };
  // Exactly one of the two buttons is pushed at the start, General, to match the page in front.
  for (const Button& b : {Button{w.myPreferenceToolbar->GeneralPrefsTB, "GeneralPrefsTB", "General", true},
                          Button{w.myPreferenceToolbar->ScreenSelectionPrefsTB, "ScreenSelectionPrefsTB", "Selection",
                                 false}}) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.item->objectName(), QString::fromLatin1(b.name));
    EXPECT_EQ(b.item->text(), QString::fromLatin1(b.caption));
    EXPECT_TRUE(b.item->isCheckable());
    EXPECT_TRUE(b.item->isEnabled());
    EXPECT_EQ(b.item->isChecked(), b.pushed);
    EXPECT_FALSE(b.item->icon().isNull());
  }
}

// GetPref() answers with the text "null" for a key that has no value, which is how the last two
// checks tell that building the window wrote nothing.
TEST_F(PreferenceWindowTest, AnEmptyStoreOpensOnGeneralWithTheDefaults) {
  PreferenceWindow& w = make();
  EXPECT_EQ(w.PrefPagePanel->currentIndex(), PreferenceWindow::kGeneralPage);
  EXPECT_EQ(w.KVListSortSelect->currentText(), QStringLiteral("Sort by Name"));
  EXPECT_FALSE(w.SimOnOpen->isChecked());
  EXPECT_EQ(w.ColorIndicator->FillColor(), QColor(0x3F, 0x3F, 0x3F));
  // Loading the defaults stores nothing.
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("KVListSortOrder")), QStringLiteral("null"));
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("LoadSimulatedOnOpen")), QStringLiteral("null"));
}

TEST_F(PreferenceWindowTest, StoredValuesAreShown) {
  struct Case {
    const char* sortOrder;
    const char* loadSimulated;
    const char* shownSort;
    bool checked;
  };
  // Only "1" selects sorting by model; "0", the out-of-range "7" and the non-number "x" all show
  // the sort by name. The check box reads "true" and "false" in any mixture of cases seen here,
  // and a word that is neither leaves it unchecked.
  const Case cases[] = {
      {"1", "true", "Sort by Model", true},
      {"0", "FALSE", "Sort by Name", false},
      {"7", "True", "Sort by Name", true},
      {"x", "maybe", "Sort by Name", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sortOrder);
    PrefManager::SetPref(QStringLiteral("KVListSortOrder"), QString::fromLatin1(c.sortOrder));
    PrefManager::SetPref(QStringLiteral("LoadSimulatedOnOpen"), QString::fromLatin1(c.loadSimulated));
    // The colour is packed as 00RRGGBB, so 0x00FF8000 is red FF, green 80 and blue 00. The window
    // takes it from this shared value; the test puts no colour in the store.
    FramepickerIPC::selectionFrameColor = 0x00FF8000;
    PreferenceWindow& w = make();
    EXPECT_EQ(w.KVListSortSelect->currentText(), QString::fromLatin1(c.shownSort));
    EXPECT_EQ(w.SimOnOpen->isChecked(), c.checked);
    EXPECT_EQ(w.ColorIndicator->FillColor(), QColor(0xFF, 0x80, 0x00));
    // The stored text stays exactly as it was: "7" is shown as a sort by name but is not corrected
    // to "0".
    EXPECT_EQ(PrefManager::GetPref(QStringLiteral("KVListSortOrder")), QString::fromLatin1(c.sortOrder))
        << "showing a stored value stores nothing";
  }
}

TEST_F(PreferenceWindowTest, TheSortChoiceIsStoredAndSortsTheDeviceListAtOnce) {
  MainWindow mainWindow;
  // The window's sort setting reaches the list through the application, so the local main window
  // has to be registered there.
  theApp()->mainWin = &mainWindow;
  auto device = [](const char* name, const char* model) {
    auto kv = std::make_shared<Korvel>();
    kv->name = QString::fromLatin1(name);
    kv->modelNumber = QString::fromLatin1(model);
    kv->interfaceStatus = Korvel::kInterfaceBuilt;
    return kv;
  };
  // The names and models are chosen to sort in opposite ways: by name Alpha comes first, by model
  // KV 10 puts Beta first. A list that ignored the setting would fail one of the checks.
  const auto alpha = device("Alpha", "KV 30"), beta = device("Beta", "KV 10");
  theApp()->connectedKorvels = {alpha, beta};
  // Reads the order from the list box itself, turning each row's tag back into a device, so it
  // shows what the user would see and not the order in connectedKorvels.
  const auto order = [&] {
    QStringList names;
    for (int row = 0; row < mainWindow.KVListBox->RowCount(); ++row)
      names.append(theApp()->GetKVByID(mainWindow.KVListBox->RowTag(row))->name);
    return names;
  };
  PreferenceWindow& w = make();
  // The list is filled by hand once. After this the test no longer calls UpdateKVList(), so a
  // changed order must come from the settings window.
  mainWindow.UpdateKVList();
  ASSERT_EQ(order(), QStringList({"Alpha", "Beta"}));

  w.KVListSortSelect->setCurrentIndex(1);
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("KVListSortOrder")), QStringLiteral("1"));
  EXPECT_EQ(order(), QStringList({"Beta", "Alpha"}));
  w.KVListSortSelect->setCurrentIndex(0);
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("KVListSortOrder")), QStringLiteral("0"));
  EXPECT_EQ(order(), QStringList({"Alpha", "Beta"}));

  // The main window is a local object and is gone when the test returns, so the application must
  // not keep a pointer to it.
  theApp()->connectedKorvels.clear();
  theApp()->mainWin = nullptr;
}

TEST_F(PreferenceWindowTest, TheCheckBoxStoresTrueOrFalse) {
  PreferenceWindow& w = make();
  // The store is empty, so the box starts unchecked and the first click turns it on.
  w.SimOnOpen->click();
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("LoadSimulatedOnOpen")), QStringLiteral("true"));
  w.SimOnOpen->click();
  EXPECT_EQ(PrefManager::GetPref(QStringLiteral("LoadSimulatedOnOpen")), QStringLiteral("false"));
}

TEST_F(PreferenceWindowTest, ClearMenuCacheEmptiesTheCacheFolderWithoutFollowingLinks) {
  QTemporaryDir root;
  const QString cache = root.filePath(QStringLiteral("cache"));
  const QString outside = root.filePath(QStringLiteral("outside"));
  // Fills the cache with a file, a subfolder holding another file, and a link to a folder outside
  // it. The file behind that link is what must survive the clearing.
  const auto fill = [&] {
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(outside));
    writeFile(cache + QStringLiteral("/X1_2.1_B.cached.json"), "{}");
    writeFile(cache + QStringLiteral("/sub/old.json"), "{}");
    writeFile(outside + QStringLiteral("/keep.txt"), "mine");
    // QFile::link takes the target first and the place of the link second.
    QFile::link(outside, cache + QStringLiteral("/link-to-outside"));
  };
  // Hidden and system entries are listed as well, so a leftover dot file or a dangling link would
  // also count as not emptied.
  const auto entries = [](const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  };
  PreferenceWindow& w = make();

  // A full folder: emptied, the folder stays, what a link inside points at stays.
  fill();
  // Set after the window is built: the path is read at each click, which lets the steps below swap
  // the folder under the same window.
  theApp()->cacheFolderItem = cache;
  w.ClearMenuCache->click();
  EXPECT_TRUE(QFileInfo(cache).isDir());
  EXPECT_TRUE(entries(cache).isEmpty());
  EXPECT_EQ(entries(outside), QStringList{QStringLiteral("keep.txt")});

  // An empty one stays as it is.
  w.ClearMenuCache->click();
  EXPECT_TRUE(QFileInfo(cache).isDir());

  // A missing one is made again, empty.
  ASSERT_TRUE(QDir(cache).removeRecursively());
  w.ClearMenuCache->click();
  EXPECT_TRUE(QFileInfo(cache).isDir());
  EXPECT_TRUE(entries(cache).isEmpty());

  // A cache folder that is itself a link: nothing behind it is touched.
  const QString linkedCache = root.filePath(QStringLiteral("linked-cache"));
  ASSERT_TRUE(QFile::link(outside, linkedCache));
  theApp()->cacheFolderItem = linkedCache;
  // Started just before the click, so the message looked for belongs to this step.
  LogCapture log;
  w.ClearMenuCache->click();
  EXPECT_EQ(entries(outside), QStringList{QStringLiteral("keep.txt")});
  EXPECT_TRUE(log.contains(
      QStringLiteral("_ERR: ClearMenuCache(): The menu cache folder is a symbolic link, left alone: ") + linkedCache));

  // No cache folder at all: nothing.
  theApp()->cacheFolderItem.clear();
  // With an empty path the click only has to return; there is no folder to look at afterwards.
  w.ClearMenuCache->click();
}

// A local server plays Framepicker's end of the connection and talk plays the application's. The
// same picker is then used in four connection states: each pick must be shown and stored, but only
// the connected state may send a frame.
TEST_F(PreferenceWindowTest, PickedColoursAreShownStoredAndSentWhenFramepickerWaits) {
  QLocalServer peer;
  // The process id keeps the socket names of test runs going on side by side apart.
  const QString socketName = QDir::temp().filePath(QStringLiteral("korvel-settings-test-%1").arg(QCoreApplication::applicationPid()));
  // A run that crashed can leave its socket file behind, and listen() would then fail on the name.
  QLocalServer::removeServer(socketName);
  ASSERT_TRUE(peer.listen(socketName));
  QLocalSocket talk;
  talk.connectToServer(socketName);
  ASSERT_TRUE(talk.waitForConnected(1000));
  ASSERT_TRUE(peer.waitForNewConnection(1000));
  QLocalSocket* framepicker = peer.nextPendingConnection();
  // FramepickerIPC now points at a local socket, so the pointer is cleared at the end of the test.
  FramepickerIPC::Talk = &talk;
  FramepickerIPC::selectionScreen = 1;

  PreferenceWindow& w = make();
  windowtest::activate(&w);
  w.ShowPrefSection(QStringLiteral("ScreenSelectionPrefsTB"));

  struct Case {
    qint64 status;
    QColor picked;
    const char* stored;
    const char* sent;  // hex of the frame Framepicker receives; empty when none
  };
  // The stored text is &h followed by eight hex digits, 00RRGGBB. In the last row the sent frame
  // carries the colour as AABBCC, and its last byte CE brings the sum of all ten bytes to 0x400, a
  // multiple of 256.
  const Case cases[] = {
      {FramepickerIPC::kNotRunning, QColor(0xFF, 0x80, 0x00), "&h00FF8000", ""},
      {FramepickerIPC::kStarting, QColor(0x10, 0x20, 0x30), "&h00102030", ""},
      {FramepickerIPC::kBusy, QColor(0x01, 0x02, 0x03), "&h00010203", ""},
      {FramepickerIPC::kConnected, QColor(0xAA, 0xBB, 0xCC), "&h00AABBCC", "0A0101F40100AABBCCCE"},
  };
  w.ChangeColorButton->click();
  ASSERT_TRUE(w.ColorPicker1);
  EXPECT_TRUE(w.ColorPicker1->isVisible());
  EXPECT_FALSE(w.ColorPicker1->testOption(QColorDialog::ShowAlphaChannel));
  EXPECT_EQ(w.ColorPicker1->currentColor(), QColor(0x3F, 0x3F, 0x3F));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    FramepickerIPC::taviAppStatus = c.status;
    // Changing the current colour is enough; the dialog is never accepted, so each change in the
    // open picker takes effect at once.
    w.ColorPicker1->setCurrentColor(c.picked);
    // QColor::rgb() carries the alpha in its top byte, FFAABBCC for the last pick, and the mask
    // cuts it down to AABBCC.
    EXPECT_EQ(FramepickerIPC::selectionFrameColor, c.picked.rgb() & 0xFFFFFFu);
    EXPECT_EQ(w.ColorIndicator->FillColor(), c.picked);
    EXPECT_EQ(PrefManager::GetPref(QStringLiteral("frameColor")), QString::fromLatin1(c.stored));
    // When a frame is expected the wait ends as soon as data arrives, one second at most. When
    // none is expected it would run its full length, so it is kept to 10 ms.
    framepicker->waitForReadyRead(*c.sent ? 1000 : 10);
    EXPECT_EQ(framepicker->readAll().toHex().toUpper(), QByteArray(c.sent));
  }
  // A second click closes the panel; closing the window closes it too.
  w.ChangeColorButton->click();
  EXPECT_FALSE(w.ColorPicker1->isVisible());
  w.ChangeColorButton->click();
  EXPECT_EQ(w.ColorPicker1->currentColor(), QColor(0xAA, 0xBB, 0xCC)) << "opens with the frame colour";
  w.close();
  EXPECT_FALSE(w.ColorPicker1->isVisible());
  FramepickerIPC::Talk = nullptr;
}

TEST_F(PreferenceWindowTest, PagesFollowTheButtonNames) {
  PreferenceWindow& w = make();
  struct Case {
    const char* name;
    int page;
    bool generalPushed;
  };
  // The rows run in order on one window and build on each other. The third shows that case does
  // not matter by leaving General again, and the fourth, an unknown name, keeps the page the third
  // has chosen and only logs an error.
  const Case cases[] = {
      {"ScreenSelectionPrefsTB", PreferenceWindow::kSelectionPage, false},
      {"GeneralPrefsTB", PreferenceWindow::kGeneralPage, true},
      {"screenselectionprefstb", PreferenceWindow::kSelectionPage, false},
      {"NoSuchButton", PreferenceWindow::kSelectionPage, false},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.ShowPrefSection(QString::fromLatin1(c.name));
    EXPECT_EQ(w.PrefPagePanel->currentIndex(), c.page);
    EXPECT_EQ(w.myPreferenceToolbar->GeneralPrefsTB->isChecked(), c.generalPushed);
    EXPECT_EQ(w.myPreferenceToolbar->ScreenSelectionPrefsTB->isChecked(), !c.generalPushed);
  }
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: ShowPrefSection(): No settings page named NoSuchButton")));
  // A click on a toolbar button.
  w.myPreferenceToolbar->GeneralPrefsTB->trigger();
  // The Selection page was in front before the trigger, so the click itself must have changed the
  // page.
  EXPECT_EQ(w.PrefPagePanel->currentIndex(), PreferenceWindow::kGeneralPage);
}

TEST_F(PreferenceWindowTest, ClosingHidesTheWindowAndPreferencesBringsItBackAsItWas) {
  EXPECT_TRUE(MainMenu::Dispatch(QStringLiteral("OpenPrefWin")));
  // This window belongs to the application and not to the fixture's window member, so the test
  // deletes it at the end.
  PreferenceWindow* w = theApp()->prefWin;
  ASSERT_NE(w, nullptr);
  windowtest::activate(w);
  EXPECT_TRUE(listed(w));
  // The page and the check box are both moved away from their starting values, so a window built
  // anew would not pass for the old one when it is opened again.
  w->ShowPrefSection(QStringLiteral("ScreenSelectionPrefsTB"));
  w->SimOnOpen->setChecked(true);
  EXPECT_TRUE(MainMenu::Dispatch(QStringLiteral("CloseWindow")));
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(listed(w));
  EXPECT_FALSE(w->DisplaySelectionUpdateTimer->isActive()) << "hidden, it redraws nothing";
  // The same command must show the hidden window again and not make a second one; the refresh
  // timer starts again with it.
  MainMenu::Dispatch(QStringLiteral("OpenPrefWin"));
  EXPECT_EQ(theApp()->prefWin, w);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->PrefPagePanel->currentIndex(), PreferenceWindow::kSelectionPage);
  EXPECT_TRUE(w->SimOnOpen->isChecked());
  EXPECT_TRUE(w->DisplaySelectionUpdateTimer->isActive());
  quit();
  QCloseEvent event;
  QApplication::sendEvent(w, &event);
  EXPECT_TRUE(event.isAccepted()) << "quitting closes it";
  delete w;
}

TEST_F(PreferenceWindowTest, TheScreenChooserGoesOnTheSelectionPageAndIsRefreshedWhileShown) {
  PreferenceWindow& w = make();
  // Made without a parent; PlaceScreenChooser() puts it on the Selection page in the rectangle
  // kept free for it.
  auto* chooser = new QWidget;
  int updates = 0;
  w.PlaceScreenChooser(chooser, [&] { ++updates; });
  EXPECT_EQ(w.myDisplaySelectorControl(), chooser);
  EXPECT_EQ(windowtest::placeIn(chooser, w.PrefPagePanel->widget(PreferenceWindow::kSelectionPage)),
            QRect(20, 43, 480, 320));
  EXPECT_EQ(chooser->focusPolicy(), Qt::NoFocus);
  // The timer's action is called directly, so the test does not have to wait for the 500 ms
  // interval.
  w.DisplaySelectionUpdateTimer_Action();
  EXPECT_EQ(updates, 0) << "hidden: nothing";
  windowtest::activate(&w);
  w.DisplaySelectionUpdateTimer_Action();
  // The window opened on General, so the chooser was not on the page in front and was refreshed
  // all the same.
  EXPECT_EQ(updates, 1) << "whichever page is in front";
}

}  // namespace
