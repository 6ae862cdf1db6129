// Whole exchanges with the emulated device, the link alone against the
// recording host: a full discovery leaves the model equal to the device's
// description, the steady refresh walks the shown menu, and a batch of changes
// ends in the steady cycle.
#include <gtest/gtest.h>

#include <set>

#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "RichDevice.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"

namespace linktest {
namespace {

constexpr int kDiscoveryTicks = 40000;

void expectModelEqualsDescription(const Korvel& kv, const emulator::Description& d) {
  ASSERT_EQ(kv.KVMenus.size(), d.menus.size());
  std::set<int> listed;
  for (size_t m = 0; m < d.menus.size(); ++m) {
    SCOPED_TRACE("menu " + std::to_string(m));
    const KVMenu& menu = *kv.KVMenus[m];
    EXPECT_EQ(menu.menuNumber, m);
    EXPECT_EQ(menu.menuName.toStdString(), d.menus[m].name);
    EXPECT_EQ(menu.controlNumbers, std::vector<qint64>(d.menus[m].entries.begin(), d.menus[m].entries.end()));
    for (int e : d.menus[m].entries) {
      if (e <= 200) listed.insert(e);
    }
  }
  for (int n = 0; n < 256; ++n) {
    SCOPED_TRACE("control " + std::to_string(n));
    const std::shared_ptr<KVControl>& c = kv.KVControls[static_cast<size_t>(n)];
    ASSERT_EQ(static_cast<bool>(c), listed.count(n) == 1);
    if (!c) continue;
    const emulator::Control& e = *d.controls[static_cast<size_t>(n)];
    EXPECT_EQ(c->controlNumber, n);
    EXPECT_EQ(c->controlName.toStdString(), e.name);
    EXPECT_EQ(c->controlValueMin, e.valueMin);
    EXPECT_EQ(c->controlValueMax, e.valueMax);
    EXPECT_EQ(c->controlValueDefault, e.valueDefault);
    EXPECT_EQ(c->controlPUI, e.pui);
    EXPECT_EQ(c->controlDecimalPlaces, e.decimalPlaces);
    EXPECT_EQ(c->controlUnitName.toStdString(), e.unitName);
    EXPECT_EQ(c->controlValueListCount, e.valueList.size());
    ASSERT_EQ(static_cast<size_t>(c->controlValueList.size()), e.valueList.size());
    for (size_t i = 0; i < e.valueList.size(); ++i) EXPECT_EQ(c->controlValueList[i].toStdString(), e.valueList[i]);
    EXPECT_EQ(c->controlType, e.isText() ? 1 : 0);
    EXPECT_EQ(c->controlModifiable, e.pui != 1 && e.pui != 17);
    EXPECT_EQ(c->controlValueCurrent, e.valueCurrent);
    EXPECT_EQ(c->controlDisplay, e.display);
    EXPECT_EQ(c->controlEnabled, e.display != 1);
    if (e.isText()) {
      EXPECT_EQ(c->controlString.toStdString(), e.text);
    }
    EXPECT_FALSE(c->dirty);
  }
}
// The order of discovery: menu count, every header, then per control in
// ascending number: definition, text (text controls), value, list items.
TEST(Discovery, FullDescriptionEqualsTheDevice) {
  LogCapture log;
  LinkDriver link(richDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateAskMenuCount, 500));
  const emulator::Time from = link.tick;
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  expectModelEqualsDescription(*link.kv, link.device.description());
  EXPECT_EQ(link.kv->waitCycleTimeOutCount, 0);
  EXPECT_EQ(link.kv->interfaceStatus, Korvel::kInterfaceBuilt);

  std::vector<std::string> requests;
  for (const TimedFrame& f : link.sentSince(from)) requests.push_back(hex(body(f.frame)));
  const std::vector<std::string> expected = {
      "10", "12 00", "12 01", "12 02",
      "14 00", "18 00",
      "14 01", "18 01", "16 01 00", "16 01 01", "16 01 02", "16 01 03",
      "14 02", "18 02", "16 02 00", "16 02 01",
      "14 03", "18 03",
      "14 0A", "1B 0A", "18 0A",
      "14 0B", "1B 0B", "18 0B",
      "14 0C", "18 0C",
      "14 28", "18 28",
      "14 C8", "18 C8",
  };
  EXPECT_EQ(requests, expected);
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: Requesting Val List, Control #: 1 List Item #: 3 waitCycleCount: 0")));
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: Requesting Control string for Control #: 10 waitCycleCount: 0")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Menu Header Response: #: 1 Text ControlCount: 6")));
  EXPECT_EQ(log.lines.filter(QStringLiteral("INFO: Rack 2 - All Control Defs received. Wait Timeouts: 0in: ")).size(),
            1);
}

// The steady refresh walks the shown menu's controls in panel order, skipping
// layout codes, asking text controls for their text.
TEST(Discovery, SteadyRefreshWalksTheShownMenu) {
  LogCapture log;
  LinkDriver link(richDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  link.kv->menuSelected = 1;  // [253, 10, 252, 11, 255, 12]
  link.kv->menuRefreshControlIndex = 0;
  const emulator::Time from = link.tick;
  link.run(600);
  std::vector<std::string> refreshes;
  for (const TimedFrame& f : link.sentSince(from)) {
    const std::string b = hex(body(f.frame));
    if (b.rfind("40 05", 0) != 0) refreshes.push_back(b);  // the status queries of a screen-selection device
  }
  ASSERT_GE(refreshes.size(), 5u);
  // position 1 (10), 3 (11), 5 (12), then 0 is a layout code: nothing, then 1 again
  EXPECT_EQ(std::vector<std::string>(refreshes.begin(), refreshes.begin() + 5),
            (std::vector<std::string>{"1B 0A", "1B 0B", "18 0C", "1B 0A", "1B 0B"}));
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: menuRefreshControlIndex: 1 Control Number: 10 String")));
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: menuRefreshControlIndex: 5 Control Number: 12")));
  EXPECT_TRUE(log.contains(QStringLiteral("DBUG: Menu Refresh Request - Menu: Text (1)")));
}
// A set-string change in a batch is not taken in state 50: the batch goes on
// after the wait runs out, and an empty batch returns to the steady cycle.
TEST(Discovery, BatchWithATextChangeEndsInTheSteadyCycle) {
  LogCapture log;
  LinkDriver link(richDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
  Korvel& kv = *link.kv;
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, 500));
  kv.SetControl(0, 7, std::nullopt, 0);
  kv.SetControl(10, std::nullopt, QStringLiteral("Studio"), 0);
  kv.commControlState = Korvel::kStateSendBatchChange;
  ASSERT_TRUE(link.runUntil([&] { return kv.userSetControlQueue.isEmpty(); }, 300));
  ASSERT_TRUE(link.runUntilState(Korvel::kStateWaitRefresh, 1000));
  EXPECT_EQ(link.device.value(0), 7);
  EXPECT_EQ(link.device.text(10), "Studio");
  EXPECT_EQ(kv.KVControls[0]->controlValueCurrent, 7);
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: KV Unexpected Control String Response, in CCS:50")));
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: Timed out while waiting on CCS: 49")));
  // the steady cycle runs on: refresh requests keep going out
  const emulator::Time from = link.tick;
  link.run(200);
  EXPECT_GE(link.sentSince(from).size(), 3u);
}

}  // namespace
}  // namespace linktest
