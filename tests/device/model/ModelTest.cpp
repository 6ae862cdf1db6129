// The model as a whole: list texts, page readiness and display mode, reset to defaults.
#include <gtest/gtest.h>

#include "ModelFixture.h"
#include "core/MenuEnhancer.h"
#include "device/interface/KVControlContainer.h"
#include "device/interface/MenuContainer.h"
#include "widgets/MenuContent.h"

using namespace model_testing;

namespace {

// Calls the model's methods directly, with no link running, and reads the outcome from its fields,
// the log and the vertical position of a page. The dirty flag of a control connects most of it:
// while it is set, the value is unconfirmed, and a menu with a widget for that control keeps its
// page at kPageParkedTop. KVMenu::Update turns these flags into a page position and a display
// mode, and SetAllToDefault sets them again and fills userSetControlQueue. The menu needs its
// controls and widgets before Update, since the number of widgets decides which controls count.
TEST(GetControlString, NamesTheCurrentValueOrLogsAnInvalidOne) {
  struct Case {
    qint16 current;
    QString text;
    QString logLine;
  };
  const Case cases[] = {
      {0, QStringLiteral("Off"), QString()},
      {1, QStringLiteral("On"), QString()},
      {2, QString(), QStringLiteral("_ERR: Invalid Value: 2 in Control Number: 17")},
      {-1, QString(), QStringLiteral("_ERR: Invalid Value: -1 in Control Number: 17")},
  };
  auto kv = std::make_shared<Korvel>();
  auto control = addControl(*kv, 17, QStringLiteral("Power"), 5);
  control->controlValueList = {QStringLiteral("Off"), QStringLiteral("On")};
  for (const Case& c : cases) {
    LogCapture log;
    control->controlValueCurrent = c.current;
    EXPECT_EQ(kv->GetControlString(17), c.text) << c.current;
    if (c.logLine.isEmpty())
      EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join(u'\n').toStdString();
    else
      EXPECT_TRUE(log.contains(c.logLine)) << log.lines.join(u'\n').toStdString();
  }
}

// 17 is an empty slot, 300 is more than a one-byte control number can hold and -1 lies below the
// first slot. Each call logs one line instead of reading outside the slots.
TEST(GetControlString, ANumberWithoutControlGivesEmptyText) {
  auto kv = std::make_shared<Korvel>();
  LogCapture log;
  EXPECT_EQ(kv->GetControlString(17), QString());
  EXPECT_EQ(kv->GetControlString(300), QString());
  EXPECT_EQ(kv->GetControlString(-1), QString());
  EXPECT_EQ(log.lines.size(), 3);
}

// A menu of three controls with widgets for the first k of them; the device
// owns a panel so that display changes reach the menu list.
class MenuUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    MenuEnhancer::Init(QString());
    kv = std::make_shared<Korvel>();
    kv->menuContainer = new MenuContainer;
    kv->menuContainer->setOwner(kv);
    menu = addMenu(kv, QStringLiteral("Video"), {0, 1, 2});
    // The device slot and the menu share one control object, so clearing dirty through
    // kv->KVControls is seen by the menu.
    for (qint64 n : {0, 1, 2}) menu->controls.push_back(addControl(*kv, n, QStringLiteral("C"), 0));
    // Starts parked, so that a page at kPageShownTop can only have been moved by Update.
    menu->content->move(0, KVMenu::kPageParkedTop);
  }
  // The device and the fixture both own the menu, so both must let go before it and its page are
  // destroyed. The panel has no parent and is deleted here, after the menus.
  void TearDown() override {
    MenuContainer* panel = kv->menuContainer;
    kv->KVMenus.clear();
    menu.reset();
    delete panel;
  }
  // Widget i belongs to control i, so k may not exceed the number of controls. The page is passed
  // as the parent, which ties the widgets' lifetime to it.
  void giveWidgets(int k) {
    for (int i = 0; i < k; ++i) menu->controlContainers.push_back(new KVControlContainer(menu->content));
  }
  int pageTop() const { return menu->content->y(); }

  std::shared_ptr<Korvel> kv;
  std::shared_ptr<KVMenu> menu;
};

TEST_F(MenuUpdate, PageStaysParkedUntilEveryControlWithAWidgetIsConfirmed) {
  giveWidgets(2);
  menu->Update();
  EXPECT_EQ(pageTop(), KVMenu::kPageParkedTop);
  EXPECT_TRUE(menu->dirty);

  // Control 1 has a widget and is still dirty, so one confirmed control out of two is not enough.
  kv->KVControls[0]->dirty = false;
  menu->Update();
  EXPECT_EQ(pageTop(), KVMenu::kPageParkedTop);

  // Control 2 has no widget of its own, so it does not hold the page back.
  kv->KVControls[1]->dirty = false;
  menu->Update();
  EXPECT_EQ(pageTop(), KVMenu::kPageShownTop);
  EXPECT_FALSE(menu->dirty);
}

// The menu takes over the display value its controls agree on, here from 0 to 2. The second Update
// finds 2 already set and logs nothing.
TEST_F(MenuUpdate, AllHiddenControlsUnlistTheMenuOnce) {
  giveWidgets(3);
  for (const auto& c : menu->controls) {
    c->dirty = false;
    c->controlDisplay = 2;
  }
  LogCapture log;
  menu->Update();
  EXPECT_EQ(menu->menuDisplay, 2);
  EXPECT_EQ(log.lines, QStringList{QStringLiteral("INFO: Video Menu display change from 0 to 2")});
  log.clear();
  menu->Update();
  EXPECT_TRUE(log.lines.isEmpty());
  EXPECT_EQ(menu->menuDisplay, 2);
}

// With the controls at 0, 0 and 2 there is no common value, so the menu stays at 0.
TEST_F(MenuUpdate, MixedDisplayStatesKeepTheMode) {
  giveWidgets(3);
  for (const auto& c : menu->controls) c->dirty = false;
  menu->controls[2]->controlDisplay = 2;
  LogCapture log;
  menu->Update();
  EXPECT_EQ(menu->menuDisplay, 0);
  EXPECT_TRUE(log.lines.isEmpty());
}

// No widget means no control to wait for: the page is shown although the controls are dirty. The
// display value is also applied without comparing it to the old one, hence two log lines "from 0
// to 0".
TEST_F(MenuUpdate, WithoutWidgetsTheFirstControlDecidesOnEveryCall) {
  for (const auto& c : menu->controls) c->dirty = true;
  LogCapture log;
  menu->Update();
  menu->Update();
  EXPECT_EQ(pageTop(), KVMenu::kPageShownTop);
  EXPECT_EQ(log.lines.size(), 2);
  EXPECT_EQ(log.lines.value(0), QStringLiteral("INFO: Video Menu display change from 0 to 0"));
}

TEST(MenuUpdateEmpty, AMenuWithoutControlsOnlyShowsItsPage) {
  auto kv = std::make_shared<Korvel>();
  auto menu = addMenu(kv, QStringLiteral("Empty"), {});
  LogCapture log;
  menu->Update();
  EXPECT_FALSE(menu->dirty);
  EXPECT_EQ(menu->content->y(), KVMenu::kPageShownTop);
  EXPECT_TRUE(log.lines.isEmpty());
}

TEST(KVMenuPage, GoesWithItsMenuUnlessItsParentWentFirst) {
  // QPointer turns null when its object is deleted, which lets the test see the deletion from
  // outside the menu.
  QPointer<MenuContent> page;
  {
    KVMenu menu(nullptr);
    page = menu.content;
    ASSERT_FALSE(page.isNull());
  }
  EXPECT_TRUE(page.isNull());

  auto parent = std::make_unique<QWidget>();
  auto menu = std::make_unique<KVMenu>(nullptr);
  menu->content->setParent(parent.get());
  // Qt deletes children along with their parent, so the page goes before its menu. The menu's own
  // pointer turns null and its destructor has nothing left to delete.
  parent.reset();
  EXPECT_TRUE(menu->content.isNull());
  menu.reset();  // no second delete
}

TEST(SetAllToDefault, QueuesDefaultsOfModifiableControlsAndParksEveryPage) {
  auto kv = makeMixer();
  // Starts from shown pages and confirmed controls; otherwise the dirty and parked checks below
  // could pass without SetAllToDefault doing anything.
  for (const auto& menu : kv->KVMenus) menu->CleanMenu();
  for (const auto& control : kv->KVControls)
    if (control) control->dirty = false;

  LogCapture log;
  kv->SetAllToDefault();

  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Setting all controls to default values.")));
  EXPECT_EQ(kv->commControlState, Korvel::kStateSendBatchChange);
  for (const auto& menu : kv->KVMenus) {
    EXPECT_TRUE(menu->dirty);
    EXPECT_EQ(menu->content->y(), KVMenu::kPageParkedTop);
  }
  for (const auto& control : kv->KVControls) {
    if (control) {
      EXPECT_TRUE(control->dirty) << control->controlNumber;
    }
  }

  // Slot order: 0 (default -5), 1, 2 (text: the model name), 3, 9, 200, 201;
  // 4 is not modifiable.
  QList<QByteArray> expected;
  // Command 26, control number, then the value with its high byte first; the rest of the
  // fixed-length block stays zero. For -5 the two bytes are ff and fb.
  const auto value = [](quint8 n, qint16 v) {
    QByteArray block(Korvel::kSetControlBlockLength, '\0');
    block[0] = 26;
    block[1] = static_cast<char>(n);
    block[2] = static_cast<char>((v >> 8) & 0xFF);
    block[3] = static_cast<char>(v & 0xFF);
    return block;
  };
  QByteArray text(Korvel::kSetControlBlockLength, '\0');
  text[0] = 29;
  text[1] = 2;
  // The text begins at byte 2. Five bytes replace five, so the block keeps its length and the
  // zeros after the text.
  text.replace(2, 5, "Mixer");
  // Defaults are sent, not current values: Input stands at 1 but goes out as 0. Control 201 and
  // the action control 9 are included here, although a settings load sends neither.
  expected << value(0, -5) << value(1, 0) << text << value(3, 0) << value(9, 0) << value(200, 0) << value(201, 0);
  EXPECT_EQ(kv->userSetControlQueue, expected);
  // Written out by hand, so that a mistake in the helper above could not hide the same mistake in
  // the model: 1a is 26, 00 the control, fffb is -5.
  EXPECT_EQ(kv->userSetControlQueue.value(0).left(5), QByteArray::fromHex("1a00fffb00"));
}

// The batch state is entered even with an empty queue, and the read-only control is marked dirty
// although nothing is queued for it.
TEST(SetAllToDefault, ADeviceWithoutModifiableControlsStillEntersTheBatchState) {
  auto kv = std::make_shared<Korvel>();
  addControl(*kv, 4, QStringLiteral("Temp"), 1)->controlModifiable = false;
  kv->KVControls[4]->dirty = false;
  kv->SetAllToDefault();
  EXPECT_TRUE(kv->userSetControlQueue.isEmpty());
  EXPECT_TRUE(kv->KVControls[4]->dirty);
  EXPECT_EQ(kv->commControlState, Korvel::kStateSendBatchChange);
}

TEST(KorvelId, IsFreshPerObject) {
  auto a = std::make_shared<Korvel>();
  auto b = std::make_shared<Korvel>();
  EXPECT_FALSE(a->id().isEmpty());
  EXPECT_NE(a->id(), b->id());
  EXPECT_EQ(a->id(), a->id());
}

}  // namespace
