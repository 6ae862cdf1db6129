// The panel builder: pages, layout codes, the widget table, companions.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <vector>

#include "DeviceFixture.h"
#include "app/App.h"
#include "device/interface/PlaceholderControl.h"
#include "support/LogCapture.h"

namespace {

// The class a widget is (or, while a kind is not written yet, stands for).
QString classOf(const KVControlContainer* widget) {
  // A placeholder is asked first, as its own meta object would name the placeholder and not the
  // widget it stands for.
  if (const auto* placeholder = qobject_cast<const PlaceholderControl*>(widget)) return placeholder->widgetClass();
  return QString::fromLatin1(widget->metaObject()->className());
}

// Where a control's widget has to be, counted from the top left corner of its page.
struct Placed {
  qint64 control;
  QRect geometry;
};

// One menu to lay out. The entries mix control numbers with layout codes, and expected may name
// just the controls that matter: the case about rows that never wrap checks only the last of four.
struct LayoutCase {
  const char* name;
  std::vector<std::pair<qint64, quint8>> controls;  // number, widget code
  std::vector<qint64> entries;
  std::vector<Placed> expected;
};

class PanelBuilderTest : public DeviceFixture {};

// The builder walks the entries with a cursor that starts at 0,0. A widget is placed at the
// cursor, which then moves right by the advance of its kind. Code 255 sets x to 0 and adds 80 to
// y; 254, 253 and 252 add 40, 80 and 172 to x.
TEST_F(PanelBuilderTest, LayoutCodesAndAdvancesPlaceWidgets) {
  // In the first case three widgets land at x 0, 172 and 344 and leave the cursor at 516; 255
  // takes it to 0,80 for control 13. Without that code the fourth widget stays at x 516, though
  // the page is only 510 wide. A slider advances by 0, so the next widget shares its x unless a
  // new row comes between.
  const std::vector<LayoutCase> cases = {
      {"three in a row, then a new row", {{10, 1}, {11, 1}, {12, 1}, {13, 1}}, {10, 11, 12, 255, 13},
       {{10, {0, 0, 164, 70}}, {11, {172, 0, 164, 70}}, {12, {344, 0, 164, 70}}, {13, {0, 80, 164, 70}}}},
      {"two new rows add 160", {{10, 1}}, {255, 255, 10}, {{10, {0, 160, 164, 70}}}},
      {"254 moves 40", {{10, 2}}, {254, 10}, {{10, {40, 0, 164, 70}}}},
      {"253 moves 80", {{10, 2}}, {253, 10}, {{10, {80, 0, 164, 70}}}},
      {"252 at a row start moves 172", {{10, 3}, {11, 3}}, {255, 252, 10, 11},
       {{10, {172, 80, 164, 70}}, {11, {344, 80, 164, 70}}}},
      {"rows never wrap", {{10, 4}, {11, 4}, {12, 4}, {13, 4}}, {10, 11, 12, 13},
       {{13, {516, 0, 164, 70}}}},
      {"a slider leaves x where it was", {{10, 0}, {11, 6}}, {10, 11},
       {{10, {0, 0, 510, 70}}, {11, {0, 0, 164, 70}}}},
      {"action button advances 64", {{10, 9}, {11, 1}}, {10, 11}, {{10, {0, 0, 56, 70}}, {11, {64, 0, 164, 70}}}},
      {"small field advances 87", {{10, 24}, {11, 1}}, {10, 11}, {{10, {0, 0, 79, 70}}, {11, {87, 0, 164, 70}}}},
      {"indicator advances 344", {{10, 23}, {11, 1}}, {10, 11}, {{10, {0, 0, 336, 230}}, {11, {344, 0, 164, 70}}}},
      {"colour box is 164 wide and advances 130", {{10, 17}, {11, 1}}, {10, 11},
       {{10, {0, 0, 164, 70}}, {11, {130, 0, 164, 70}}}},
      {"audio widgets advance 130", {{10, 14}, {11, 21}, {12, 27}, {13, 1}}, {10, 11, 12, 13},
       {{10, {0, 0, 120, 230}}, {11, {130, 0, 120, 230}}, {12, {260, 0, 120, 230}}, {13, {390, 0, 164, 70}}}},
      {"direction pad keeps its height", {{10, 22}, {11, 19}}, {10, 11},
       {{10, {0, 0, 164, 151}}, {11, {172, 0, 164, 70}}}},
      {"medium action at its designed size", {{10, 25}, {11, 10}}, {10, 11},
       {{10, {0, 0, 164, 70}}, {11, {172, 0, 164, 70}}}},
      {"a number without a control keeps the cursor", {{10, 1}, {11, 1}}, {10, 99, 11},
       {{10, {0, 0, 164, 70}}, {11, {172, 0, 164, 70}}}},
      {"an unknown code keeps the cursor", {{10, 5}, {11, 1}}, {10, 11}, {{11, {0, 0, 164, 70}}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh device, as controls, menus and pages of the case before would stay
    // in the old one. The old device is released before kv lets go of it.
    releaseDevice(kv);
    kv = makeDevice();
    for (const auto& [number, code] : c.controls) addControl(number, code);
    // Made by hand because addMenu() takes an initializer list and the case holds its entries in a
    // vector.
    auto menu = std::make_shared<KVMenu>(kv);
    menu->controlNumbers = c.entries;
    kv->KVMenus.push_back(menu);

    kv->BuildInterface();

    for (const Placed& p : c.expected) {
      KVControlContainer* widget = widgetOf(p.control);
      ASSERT_NE(widget, nullptr) << "control " << p.control;
      EXPECT_EQ(widget->geometry(), p.geometry) << "control " << p.control;
      EXPECT_EQ(widget->parentWidget(), menu->content.data());
    }
  }
}

// The advance is how far the cursor moves after the widget. It is not always the width plus a gap:
// code 17 is 164 wide and advances 130.
struct KindCase {
  quint8 code;
  const char* widgetClass;
  QSize size;
  int advance;
};

// Control 11, a plain text box, follows the widget under test only to make the advance visible:
// its x is the advance. For the slider that is 0, so both start at the same x.
TEST_F(PanelBuilderTest, EveryWidgetCodeMakesItsClassAtItsSize) {
  const std::vector<KindCase> kinds = {
      {0, "ControlSlider", {510, 70}, 0},           {1, "ControlTextBox", {164, 70}, 172},
      {2, "ControlCheckBox", {164, 70}, 172},       {3, "ControlPullDown", {164, 70}, 172},
      {4, "ControlNumField", {164, 70}, 172},       {6, "ControlMedAdjNumField", {164, 70}, 172},
      {9, "ControlDoIt", {56, 70}, 64},             {10, "ControlEditText", {164, 70}, 172},
      {14, "ControlAudLevel", {120, 230}, 130},     {17, "ControlWideColorBox", {164, 70}, 130},
      {19, "ControlTextIndicator", {164, 70}, 172}, {21, "ControlAudLevel8", {120, 230}, 130},
      {22, "ControlAction2D", {164, 151}, 172},     {23, "ControlScreenSelectionInd", {336, 230}, 344},
      {24, "ControlSmallAdjNumField", {79, 70}, 87}, {25, "ControlMedDoIt", {164, 70}, 172},
      {27, "ControlAudLevel2", {120, 230}, 130},
  };
  for (const KindCase& k : kinds) {
    SCOPED_TRACE(k.widgetClass);
    releaseDevice(kv);
    kv = makeDevice();
    addControl(10, k.code);
    addControl(11, 1);
    auto menu = addMenu(QStringLiteral("Menu"), {10, 11});

    kv->BuildInterface();

    KVControlContainer* widget = widgetOf(10);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(classOf(widget), QLatin1String(k.widgetClass));
    EXPECT_EQ(widget->geometry(), QRect(QPoint(0, 0), k.size));
    EXPECT_EQ(widgetOf(11)->x(), k.advance);
    EXPECT_EQ(widget->owner.lock(), kv);
    EXPECT_EQ(widget->controlNumber, 10);
    EXPECT_FALSE(widget->userInput);
    // The menu keeps its widgets in the order of its entries, so the widget under test comes
    // first.
    ASSERT_EQ(menu->controlContainers.size(), 2u);
    EXPECT_EQ(menu->controlContainers[0].data(), widget);
  }
}

// From 0 to 28 these are the codes that the table of kinds above does not list, except 12, which
// shares a widget and has tests of its own. The control still joins the menu's controls, so code
// that walks these must cope with a control that has no widget.
TEST_F(PanelBuilderTest, CodesWithoutWidgetMakeNoneButJoinTheMenu) {
  for (const quint8 code : {5, 7, 8, 11, 13, 15, 16, 18, 20, 26, 28, 100, 255}) {
    SCOPED_TRACE(code);
    releaseDevice(kv);
    kv = makeDevice();
    auto control = addControl(10, code);
    auto menu = addMenu(QStringLiteral("Menu"), {10});
    kv->BuildInterface();
    EXPECT_TRUE(control->controlInstances.empty());
    EXPECT_TRUE(menu->controlContainers.empty());
    ASSERT_EQ(menu->controls.size(), 1u);
    EXPECT_EQ(menu->controls[0], control);
  }
}

// Code 14 normally makes the plain level widget, but two models get the two-channel class. The
// whole model name is compared without regard to case: "kv 32" matches, while "KV 31X" and "KV 3"
// do not.
TEST_F(PanelBuilderTest, AudioLevelChannelsFollowTheModel) {
  const std::vector<std::pair<const char*, const char*>> models = {
      {"KV 31", "ControlAudLevel2"}, {"kv 32", "ControlAudLevel2"}, {"KV 31X", "ControlAudLevel"},
      {"KV 3", "ControlAudLevel"},   {"KV 20", "ControlAudLevel"},
  };
  for (const auto& [model, widgetClass] : models) {
    SCOPED_TRACE(model);
    releaseDevice(kv);
    kv = makeDevice();
    kv->modelNumber = QString::fromLatin1(model);
    addControl(10, 14);
    addMenu(QStringLiteral("Audio"), {10});
    kv->BuildInterface();
    EXPECT_EQ(classOf(widgetOf(10)), QLatin1String(widgetClass));
  }
}

// Two conditions have to meet for the special class: "Tavi" somewhere in the model name and the
// control name "Full Screen", both without regard to case. With one of them missing, code 25 makes
// its normal class. The size is the same either way, so the layout does not depend on the choice.
TEST_F(PanelBuilderTest, FullScreenActionOnlyOnScreenSelectionModels) {
  struct Case {
    const char* model;
    const char* controlName;
    const char* widgetClass;
  };
  const std::vector<Case> cases = {
      {"Tavi 4K", "Full Screen", "ControlMedFullCent"}, {"KV TAVI", "full screen", "ControlMedFullCent"},
      {"Tavi 4K", "Centre", "ControlMedDoIt"},          {"KV 20", "Full Screen", "ControlMedDoIt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    releaseDevice(kv);
    kv = makeDevice();
    kv->modelNumber = QString::fromLatin1(c.model);
    addControl(10, 25, QString::fromLatin1(c.controlName));
    addMenu(QStringLiteral("Actions"), {10});
    kv->BuildInterface();
    EXPECT_EQ(classOf(widgetOf(10)), QLatin1String(c.widgetClass));
    EXPECT_EQ(widgetOf(10)->size(), QSize(164, 70));
  }
}

// Code 12 makes no widget of its own and registers the one of the control numbered one lower, here
// 30 for 31. The shared widget counts once among the menu's widgets, hence 2, while all 3 controls
// are listed.
TEST_F(PanelBuilderTest, CompanionSharesTheWidgetOfTheControlBefore) {
  auto level = addControl(30, 21);
  auto channels = addControl(31, 12);
  addControl(32, 1);
  auto menu = addMenu(QStringLiteral("Audio"), {30, 31, 32});

  kv->BuildInterface();

  ASSERT_EQ(level->controlInstances.size(), 1u);
  ASSERT_EQ(channels->controlInstances.size(), 1u);
  EXPECT_EQ(channels->controlInstances[0], level->controlInstances[0]);
  EXPECT_EQ(menu->controlContainers.size(), 2u);
  EXPECT_EQ(menu->controls.size(), 3u);
  // The companion moves nothing: control 32 follows the audio widget's advance.
  EXPECT_EQ(widgetOf(32)->pos(), QPoint(130, 0));
}

TEST_F(PanelBuilderTest, CompanionWithoutAWidgetBeforeItLogsAndRegistersNothing) {
  // Control 0 has no predecessor; control 11 follows one without a widget;
  // control 21 follows a number without a definition.
  auto first = addControl(0, 12);
  addControl(10, 5);
  auto afterNoWidget = addControl(11, 12);
  // The control before is found by number and not by place in the menu: 21 comes after 11 in the
  // entries, but it looks for control 20, which is not defined.
  auto afterNoDef = addControl(21, 12);
  addControl(22, 1);
  addMenu(QStringLiteral("Odd"), {0, 10, 11, 21, 22});
  // The capture has to exist before the build, since the messages are logged during it.
  LogCapture log;

  kv->BuildInterface();

  EXPECT_TRUE(first->controlInstances.empty());
  EXPECT_TRUE(afterNoWidget->controlInstances.empty());
  EXPECT_TRUE(afterNoDef->controlInstances.empty());
  // The end of the message is the model number and version that makeDevice() sets, so a change
  // there changes these expected texts.
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: BuildInterfaceControl() No widget to share with control 0 KV 20 1.2.3")));
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: BuildInterfaceControl() No widget to share with control 11 KV 20 1.2.3")));
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: BuildInterfaceControl() No widget to share with control 21 KV 20 1.2.3")));
  // The walk went on.
  ASSERT_NE(widgetOf(22), nullptr);
  // Control 22 is still at the start of the page, so neither the failed companions nor the control
  // without a widget moved the cursor.
  EXPECT_EQ(widgetOf(22)->pos(), QPoint(0, 0));
  EXPECT_EQ(kv->interfaceStatus, Korvel::kInterfaceBuilt);
}

// A number is reported each time it is listed, so 77 gives two lines. The numbers 300 and -1 do
// not fit the eight bits of a control number and have to be caught before they are used as an
// index.
TEST_F(PanelBuilderTest, NumbersWithoutDefinitionLogOncePerListing) {
  addControl(10, 1);
  addMenu(QStringLiteral("A"), {77, 10, 77});
  addMenu(QStringLiteral("B"), {300, -1});
  LogCapture log;

  kv->BuildInterface();

  EXPECT_EQ(log.lines.count(QStringLiteral("_ERR: BuildInterface() No control def for 77 KV 20 1.2.3")), 2);
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: BuildInterface() No control def for 300 KV 20 1.2.3")));
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: BuildInterface() No control def for -1 KV 20 1.2.3")));
  // The 77 in front of control 10 took no room on the page.
  EXPECT_EQ(widgetOf(10)->pos(), QPoint(0, 0));
  EXPECT_EQ(kv->KVMenus[0]->controls.size(), 1u);
}

// A control listed twice gets two separate widgets, kept in the order of the menus. Each page has
// its own cursor: the 255 in B puts the second widget at y 80 and leaves the one in A at the top.
TEST_F(PanelBuilderTest, AControlInTwoMenusGetsAWidgetOnEachPage) {
  auto control = addControl(10, 1);
  auto a = addMenu(QStringLiteral("A"), {10});
  auto b = addMenu(QStringLiteral("B"), {255, 10});
  kv->BuildInterface();
  ASSERT_EQ(control->controlInstances.size(), 2u);
  EXPECT_EQ(widgetOf(10, 0)->parentWidget(), a->content.data());
  EXPECT_EQ(widgetOf(10, 1)->parentWidget(), b->content.data());
  EXPECT_EQ(widgetOf(10, 1)->pos(), QPoint(0, 80));
}

// After the build the content of a real device's page lies at kPageParkedTop and its menu is
// dirty. A menu without entries gets a page as well, so page indexes keep matching menu numbers.
TEST_F(PanelBuilderTest, RealDevicePagesStayParked) {
  addControl(10, 1);
  addMenu(QStringLiteral("A"), {10});
  addMenu(QStringLiteral("B"), {});
  addMenu(QStringLiteral("C"), {10});

  kv->BuildInterface();

  ASSERT_EQ(pages()->count(), 3);
  for (int i = 0; i < 3; ++i) {
    const auto& menu = kv->KVMenus[static_cast<size_t>(i)];
    EXPECT_EQ(menu->content->parentWidget(), pages()->widget(i));
    EXPECT_EQ(menu->content->geometry(), QRect(0, KVMenu::kPageParkedTop, 510, 415));
    EXPECT_TRUE(menu->dirty);
  }
  EXPECT_TRUE(kv->KVMenus[1]->content->findChildren<KVControlContainer*>().isEmpty());
  EXPECT_EQ(kv->interfaceStatus, Korvel::kInterfaceBuilt);
}

// The flag has to be set before the build, which reads it to place the pages. They are at their
// shown position at once and not dirty, even the page of the menu without controls.
TEST_F(PanelBuilderTest, SimulatedDevicePagesShowAtOnce) {
  kv->simulated = true;
  addControl(10, 1);
  addMenu(QStringLiteral("A"), {10});
  addMenu(QStringLiteral("B"), {});
  kv->BuildInterface();
  for (const auto& menu : kv->KVMenus) {
    EXPECT_EQ(menu->content->y(), KVMenu::kPageShownTop);
    EXPECT_FALSE(menu->dirty);
  }
}

// The built status must not depend on there being a page or a widget, or a device without menus
// would never count as built.
TEST_F(PanelBuilderTest, DeviceWithoutMenusStillCountsAsBuilt) {
  kv->BuildInterface();
  EXPECT_EQ(pages()->count(), 0);
  EXPECT_EQ(kv->interfaceStatus, Korvel::kInterfaceBuilt);
  EXPECT_EQ(kv->menuContainer->MenuListBox()->count(), 0);
}

TEST_F(PanelBuilderTest, OnlyTheSelectedDevicesPanelIsShownAfterItsBuild) {
  addControl(10, 1);
  addMenu(QStringLiteral("A"), {10});
  auto other = makeDevice();
  addControlTo(other, 10, 1);
  addMenuTo(other, QStringLiteral("A"), {10});
  // The selection is made before both builds, because each build decides then whether to show its
  // own panel. The other device is built first and has to stay hidden.
  theApp()->setSelectedKV(kv);

  other->BuildInterface();
  kv->BuildInterface();

  EXPECT_FALSE(kv->menuContainer->isHidden());
  EXPECT_TRUE(other->menuContainer->isHidden());
  // The build of the selected device also picks the first row, which a build of a device that is
  // not selected does not do.
  EXPECT_EQ(kv->menuContainer->MenuListBox()->currentRow(), 0);
  // The selection lives in the application object, so it is cleared before the test's devices go.
  // TearDown releases only kv, so the other device is released here.
  theApp()->setSelectedKV(nullptr);
  releaseDevice(other);
}

// Twenty menus of ten controls use the numbers 0 to 199, all below 252, so none of them is read as
// a layout code.
TEST_F(PanelBuilderTest, TwoHundredControlsBuildQuickly) {
  // Widget codes with a widget, as a large device mixes them.
  const quint8 codes[] = {0, 1, 2, 3, 4, 6, 9, 10, 17, 19, 22, 24, 25};
  std::vector<std::shared_ptr<KVMenu>> menus;
  qint64 number = 0;
  for (int m = 0; m < 20; ++m) {
    auto menu = addMenu(QStringLiteral("Menu %1").arg(m), {});
    for (int i = 0; i < 10; ++i, ++number) {
      // The 13 codes repeat in turn, so control 13 is a slider again. Each of them makes exactly
      // one widget, which is why the count below must be 200; a code such as 12 would break that
      // sum.
      addControl(number, codes[number % std::size(codes)]);
      // A new row comes before the controls at 3, 6 and 9, so a page has three rows of three
      // controls and a last row with one.
      if (i % 3 == 0 && i > 0) menu->controlNumbers.push_back(255);
      menu->controlNumbers.push_back(number);
    }
  }
  ASSERT_EQ(number, 200);
  QElapsedTimer timer;
  // Started only now, so that the time covers the build and not the filling of the device.
  timer.start();
  kv->BuildInterface();
  const qint64 elapsedMs = timer.elapsed();
  // Noted in the test's result before the limit is checked, so the figure is there even when the
  // check fails.
  RecordProperty("build_ms", static_cast<int>(elapsedMs));
  size_t widgets = 0;
  for (const auto& menu : kv->KVMenus) widgets += menu->controlContainers.size();
  EXPECT_EQ(widgets, 200u);
  // Far above what the build takes; only a stall fails it.
  EXPECT_LT(elapsedMs, 1000);
}

}  // namespace
