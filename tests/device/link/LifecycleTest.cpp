// The device object's life: start-up by USB product, closing, the kernel
// version test.
#include <gtest/gtest.h>

#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "app/App.h"
#include "app/MainMenu.h"
#include "app/MainToolbar.h"
#include "app/MainWindow.h"
#include "core/HalvCoreGUI.h"
#include "device/interface/MenuContainer.h"
#include "device/link/KVHID.h"
#include "device/link/Tavi.h"
#include "firmware/ProgramFirmware.h"
#include "selection_link/FramepickerIPC.h"
#include "support/FramepickerStandIn.h"

namespace linktest {
namespace {

// The serial number under update and the served device are static and outlive a test. Clearing
// them here also covers a test that an ASSERT leaves early, before its own clean-up.
class Lifecycle : public ::testing::Test {
 protected:
  void TearDown() override {
    ProgramFirmware::programSerialNumber.clear();
    FramepickerIPC::activeTavi.reset();
  }
};

TEST_F(Lifecycle, BootloaderWaitsWithItsTransportClosed) {
  LogCapture log;
  emulator::DeviceConfig config = bareDevice();
  config.usb = {"kinetis bootloader", 0x73};
  LinkDriver link(config);
  link.start();
  const Korvel& kv = *link.kv;
  EXPECT_EQ(kv.name, QStringLiteral("Kinetis Bootloader"));
  EXPECT_TRUE(kv.kboot);
  EXPECT_TRUE(kv.commEnabled);
  EXPECT_EQ(kv.commControlState, Korvel::kStateNotStarted);
  EXPECT_EQ(kv.USBCommVersion, Korvel::kTimingKBoot);
  // Start-up has enabled the link but left the transport unopened, which is why the error text is
  // the one of a KVHID without a handle.
  EXPECT_EQ(kv.myHID->Error(), QStringLiteral("Not connected!"));
  // While the firmware update does not wait for a bootloader the ticks do nothing.
  link.run(20);
  EXPECT_TRUE(link.sent().empty());
  EXPECT_EQ(kv.commControlState, Korvel::kStateNotStarted);
  ProgramFirmware::state = ProgramFirmware::kStateWaitKBoot;
  link.step();
  // The state is static, so it is put back right after the one tick that needs it. That single
  // tick is enough to move the device to kStateFirmware.
  ProgramFirmware::state = 0;
  EXPECT_EQ(kv.commControlState, Korvel::kStateFirmware);
}

TEST_F(Lifecycle, SimulatedDeviceHasNoLink) {
  LogCapture log;
  // No KVHID is passed, so Startup has no transport to open. The simulated flag has to be set
  // before Startup, which chooses the timing and leaves the link disabled because of it.
  const auto kv = std::make_shared<Korvel>();
  kv->simulated = true;
  kv->Startup();
  EXPECT_TRUE(log.lines.filter(QStringLiteral("KV Start: ")).isEmpty());
  EXPECT_EQ(kv->USBCommVersion, Korvel::kTimingSimulated);
  EXPECT_EQ(kv->commPeriod, 1);
  EXPECT_EQ(kv->waitCycleTimeOut, 200);
  EXPECT_FALSE(kv->commEnabled);
  EXPECT_EQ(kv->commControlState, Korvel::kStateNotStarted);
  EXPECT_TRUE(kv->menuContainer);
  EXPECT_FALSE(kv->menuContainer->isVisible());
  EXPECT_EQ(kv->interfaceStatus, Korvel::kInterfaceNotBuilt);
}

// The link alone: the description is read whole, no widget is made from it.
TEST_F(Lifecycle, StartupWithoutPanelRunsTheWholeLink) {
  LogCapture log;
  LinkDriver link(emulator::testing::twoMenuDevice());
  // The test makes the device object itself, from the enumerated record whose path matches the
  // emulated device, instead of calling link.start(). That lets it choose StartupWithoutPanel.
  for (const HidDeviceInfo& info : HidBackend::instance().enumerate())
    if (info.path.toStdString() == link.device.path()) link.kv = std::make_shared<Korvel>(std::make_shared<KVHID>(info));
  ASSERT_TRUE(link.kv);
  link.kv->StartupWithoutPanel();
  EXPECT_TRUE(link.kv->menuContainer.isNull());
  ASSERT_TRUE(link.runUntilState(Korvel::kStateRefresh, 20000));
  EXPECT_EQ(link.kv->KVMenus.size(), 2u);
  EXPECT_TRUE(link.kv->menuContainer.isNull());
  EXPECT_EQ(link.kv->interfaceStatus, Korvel::kInterfaceNotBuilt);
  // Discovery still asks for the interface at its end; without a panel that is logged and the link
  // goes on to the refresh state.
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: BuildInterface() No panel for Unit A")));
}

// A transport that does not open takes its device out of the registry and
// leaves no panel behind (discovery tries again every second).
TEST_F(Lifecycle, TransportThatDoesNotOpenLeavesNothingBehind) {
  LogCapture log;
  // No device is put on this bus, so the path below names nothing that could be opened.
  emulator::Bus bus;
  emulator::InProcessBackend backend(bus);
  HidDeviceInfo gone;
  gone.path = QStringLiteral("emulated/none");
  gone.productString = QStringLiteral("Korvel 3.0");
  gone.productId = 2064;
  const auto kv = std::make_shared<Korvel>(std::make_shared<KVHID>(gone));
  // Registered by hand, since otherwise the check that the device is absent after Startup would
  // pass without anything having been removed.
  theApp()->connectedKorvels.append(kv);
  kv->Startup();
  EXPECT_FALSE(theApp()->connectedKorvels.contains(kv));
  EXPECT_FALSE(kv->commEnabled);
  EXPECT_TRUE(kv->menuContainer.isNull());
  EXPECT_TRUE(log.contains(QStringLiteral("_ERR: Korvel.Startup(): Open Hid Connection Failed")));
}

TEST_F(Lifecycle, CloseRemovesOnlyWhenAskedAndNotUnderUpdate) {
  struct Case {
    const char* name;
    bool flag;
    QString updateSerial;
    bool staysRegistered;
    bool lostCommunication;
  };
  // Only close(true) can take a device out of the registry, and a device under update stays even
  // then. The serial is compared without regard to case: "s123" here and "S123" in the next test
  // both match the full device.
  const Case cases[] = {
      {"close(false)", false, QString(), true, false},
      {"close(true)", true, QString(), false, false},
      {"close(true) under update", true, QStringLiteral("s123"), true, true},
      {"close(true), another update", true, QStringLiteral("S999"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    LinkDriver link(fullDevice());
    link.start();
    ASSERT_TRUE(link.runUntilState(Korvel::kStateAskMenuCount, 500));
    // Set after discovery has passed the version answer. With a matching serial that answer would
    // lead to kStateFirmware, and the run above would not reach kStateAskMenuCount.
    ProgramFirmware::programSerialNumber = c.updateSerial;
    // Drops the lines of discovery, so that the first line checked below is the first one Close
    // writes.
    log.clear();
    link.kv->Close(c.flag);
    // Cleared inside the loop, because the next case runs its own discovery, which a matching
    // serial would divert; TearDown would come too late for that.
    ProgramFirmware::programSerialNumber.clear();
    EXPECT_EQ(link.kv->commControlState, Korvel::kStateClosed);
    EXPECT_EQ(link.kv->korvelStatus, Korvel::kStatusClosed);
    EXPECT_EQ(link.kv->interfaceStatus, Korvel::kInterfaceClosed);
    EXPECT_FALSE(link.kv->commEnabled);
    EXPECT_EQ(theApp()->connectedKorvels.contains(link.kv), c.staysRegistered);
    EXPECT_EQ(log.lines.first(), QStringLiteral("INFO: Closing connection to Unit A"));
    EXPECT_EQ(log.contains(QStringLiteral("INFO: ProgramFirmware.LostCommunication()")), c.lostCommunication);
    // the transport is closed: a write fails
    EXPECT_EQ(link.kv->myHID->Write(bytes({3, 7, 0xF6})), -1);
  }
}

// A closed device sends nothing more and is answered nothing more: what it
// had queued and the answers it was owed go with the close, so it holds off
// no discovery scan (a device under update stays registered after its loss).
TEST_F(Lifecycle, CloseDropsTheQueueAndTheOwedAnswers) {
  for (const bool underUpdate : {false, true}) {
    SCOPED_TRACE(underUpdate);
    LinkDriver link(fullDevice());
    link.start();
    ASSERT_TRUE(link.runUntilState(Korvel::kStateAskMenuCount, 500));
    // No tick runs after this, so the message is still queued when Close is called. The direct
    // write below leaves an answer owed as well, giving Close both things to drop.
    link.kv->SendKVMsg(0, bytes({16}));
    ASSERT_NE(link.kv->myHID->Write(bytes({3, 7, 0xF6})), -1);
    ASSERT_TRUE(link.kv->myHID->inReadWait());
    if (underUpdate) ProgramFirmware::programSerialNumber = QStringLiteral("S123");
    link.kv->Close(true);
    ProgramFirmware::programSerialNumber.clear();
    EXPECT_EQ(theApp()->connectedKorvels.contains(link.kv), underUpdate);
    EXPECT_TRUE(link.kv->messageQueue.isEmpty());
    EXPECT_FALSE(link.kv->myHID->inReadWait());
    // This matters most for the device under update: it is still registered, so an answer it was
    // owed could otherwise count as pending.
    EXPECT_FALSE(theApp()->CheckPendingComms());
  }
}

// Closing the device Framepicker serves puts the Framepicker items back to
// "Show Selection"; any other device, with or without a screen selection,
// leaves the caption alone. With no device selected, every close disables
// the device items.
TEST_F(Lifecycle, CloseResetsTheScreenSelectionItemsOnlyForTheServedDevice) {
  MainWindow window;
  // The application now points at a local window, so the pointer is set back to null at the end,
  // before the window is destroyed.
  theApp()->mainWin = &window;
  QAction* button = HalvCoreGUI::GetToolButton(window.myToolbar, QStringLiteral("ScreenSelectTB"));
  QAction* menuItem = MainMenu::Item(QStringLiteral("MI_ShowFramepicker"));
  ASSERT_TRUE(button);
  ASSERT_TRUE(menuItem);
  const struct {
    bool withTavi;
    bool served;
    const char* caption;
  } cases[] = {
      {false, false, "Hide Selection"},
      {true, false, "Hide Selection"},
      {true, true, "Show Selection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tavi " << c.withTavi << ", served " << c.served);
    LogCapture log;
    // The items start from the opposite of what Close may set: the changed caption shows a reset,
    // and the enabled menu items show that Close disables them.
    button->setText(QStringLiteral("Hide Selection"));
    menuItem->setText(QStringLiteral("Hide Selection"));
    menuItem->setEnabled(true);
    MainMenu::Item(QStringLiteral("MI_OpenConsoleWin"))->setEnabled(true);
    // The bare device ends discovery without a myTavi and the full one has it, which gives the
    // cases with and without a screen selection.
    LinkDriver link(c.withTavi ? fullDevice() : bareDevice());
    link.start();
    ASSERT_TRUE(link.runUntilState(Korvel::kStateAskMenuCount, 500));
    EXPECT_EQ(static_cast<bool>(link.kv->myTavi), c.withTavi);
    // The stop that goes with it reaches only a stand-in Framepicker.
    FramepickerStandIn framepicker;
    // Having a myTavi is not enough for the reset: the second case has one but is not the active
    // device, and its caption stays "Hide Selection".
    if (c.served) FramepickerIPC::activeTavi = link.kv;
    link.kv->Close(false);
    EXPECT_EQ(button->text(), c.caption);
    EXPECT_EQ(menuItem->text(), c.caption);
    EXPECT_FALSE(menuItem->isEnabled());
    EXPECT_FALSE(MainMenu::Item(QStringLiteral("MI_OpenConsoleWin"))->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    FramepickerIPC::activeTavi.reset();
  }
  theApp()->mainWin = nullptr;
}

// The test is more than a query: when the version is good it also switches USBCommVersion to
// kTimingKernelGood. Version 1.0.4 passes and 1.0.3 does not; "1.0", with two parts, and "x.y.z"
// are refused. Outside the kernel even 1.0.4 fails, and that is logged.
TEST_F(Lifecycle, KernelVersionGood) {
  struct Case {
    const char* version;
    bool inKernel;
    bool good;
    bool fastTiming;
  };
  const Case cases[] = {
      {"1.0.4", true, true, true},   {"1.0.3", true, false, false}, {"1.10.0", true, true, true},
      {"2.0.0", true, true, true},   {"1.0", true, false, false},   {"", true, false, false},
      {"1.0.4", false, false, false}, {"x.y.z", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    LogCapture log;
    const auto kv = std::make_shared<Korvel>();
    kv->inKernel = c.inKernel;
    kv->kernelVersion = QString::fromLatin1(c.version);
    kv->USBCommVersion = Korvel::kTimingKorvel3;
    // This call must come before the timing check, since it is what changes USBCommVersion.
    EXPECT_EQ(kv->KernelVersionGood(), c.good);
    EXPECT_EQ(kv->USBCommVersion, c.fastTiming ? Korvel::kTimingKernelGood : Korvel::kTimingKorvel3);
    EXPECT_EQ(log.contains(QStringLiteral("_ERR: Korvel is not in Kernel!")), !c.inKernel);
  }
}

TEST_F(Lifecycle, KernelVersionGoodByProductId) {
  LogCapture log;
  emulator::DeviceConfig config = bareDevice();
  config.usb = {"Korvel", 2304};
  LinkDriver link(config);
  link.start();
  link.kv->inKernel = true;
  link.kv->kernelVersion = QStringLiteral("0.0.1");
  const qint64 timing = link.kv->USBCommVersion;
  // Product 2304 passes with 0.0.1, a version lower than the 1.0.3 refused above, and here the
  // timing chosen at start-up is kept.
  EXPECT_TRUE(link.kv->KernelVersionGood());
  EXPECT_EQ(link.kv->USBCommVersion, timing);
}

TEST_F(Lifecycle, TwoObjectsForOneDeviceHaveTwoIds) {
  const auto a = std::make_shared<Korvel>();
  const auto b = std::make_shared<Korvel>();
  // The ids exist from construction, before start-up or any answer from a device.
  EXPECT_FALSE(a->id().isEmpty());
  EXPECT_NE(a->id(), b->id());
}

TEST_F(Lifecycle, MenuCacheFileNameEscapesWhatWouldLeaveTheFolder) {
  struct Case {
    const char* model;
    const char* sw;
    const char* hw;
    const char* file;
  };
  // Separators, percent signs, tabs and a leading dot become % and two hex digits; other dots
  // stay. So "../X" turns into "%2E.%2FX": the first dot and the slash are escaped, the second dot
  // is not. Escaping the percent sign keeps "1/2" and a literal "1%2F2" from sharing one file.
  // Empty versions keep their underscores, as in "X1__".
  const Case cases[] = {
      {"X1", "2.1", "B", "X1_2.1_B.cached.json"},
      {"X1", "", "", "X1__.cached.json"},
      {"../X", "1/2", "a\\b", "%2E.%2FX_1%2F2_a%5Cb.cached.json"},
      {".hidden", "1%", "\t", "%2Ehidden_1%25_%09.cached.json"},
  };
  for (const Case& c : cases) {
    const auto kv = std::make_shared<Korvel>();
    kv->modelNumber = QString::fromLatin1(c.model);
    kv->swVersion = QString::fromLatin1(c.sw);
    kv->hwVersion = QString::fromLatin1(c.hw);
    EXPECT_EQ(kv->MenuCacheFileName(), QString::fromLatin1(c.file));
  }
}

// Enough ticks for the full device's discovery.
constexpr int kUnplugDiscoveryTicks = 20000;

// Unplugging: the next read step finds the USB error, closes the device and
// takes it out of the registry.
TEST(LinkLifecycle, UnpluggedDeviceIsClosedAndRemoved) {
  LogCapture log;
  LinkDriver link(fullDevice());
  link.start();
  ASSERT_TRUE(link.runUntilState(Korvel::kStateWaitRefresh, kUnplugDiscoveryTicks));
  // Checked before unplugging, so that the absence tested later shows a removal.
  ASSERT_TRUE(theApp()->connectedKorvels.contains(link.kv));
  // The loss is set for the tick after the current one, so the link meets it while running and not
  // during this call.
  link.device.unplug(link.tick + 1);
  ASSERT_TRUE(link.runUntil([&] { return !link.kv->commEnabled; }, 200));
  EXPECT_EQ(link.kv->commControlState, Korvel::kStateClosed);
  EXPECT_EQ(link.kv->korvelStatus, Korvel::kStatusClosed);
  EXPECT_EQ(link.kv->interfaceStatus, Korvel::kInterfaceClosed);
  EXPECT_FALSE(theApp()->connectedKorvels.contains(link.kv));
  // Exactly one line: once closed, the device is not read again and the error does not repeat.
  EXPECT_EQ(log.lines.filter(QStringLiteral("_ERR: HIDManager(): USB Read Error: ")).size(), 1);
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: Closing connection to Unit A")));
  EXPECT_TRUE(log.contains(QStringLiteral("INFO: RemoveKorvel(): Removed!")));
  // Later ticks do nothing.
  const size_t before = link.sent().size();
  link.run(50);
  EXPECT_EQ(link.sent().size(), before);
}

}  // namespace
}  // namespace linktest
