// Korvel Control's side of the Framepicker link: start-up preferences, what
// Framepicker's frames do, a whole run against a test peer, the launch that
// fails, and stopping only our own Framepicker.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "app/App.h"
#include "app/MainMenu.h"
#include "app/MainToolbar.h"
#include "app/MainWindow.h"
#include "core/Exceptions.h"
#include "core/PrefManager.h"
#include "device/link/Korvel.h"
#include "device/link/Tavi.h"
#include "platform/Dialogs.h"
#include "platform/MsTimer.h"
#include "platform/Paths.h"
#include "platform/Screens.h"
#include "selection_link/DisplaySelectorControl.h"
#include "selection_link/FramepickerIPC.h"
#include "selection_link/SelectionLinkHost.h"
#include "FramepickerPeer.h"
#include "support/FramepickerStandIn.h"
#include "support/LogCapture.h"
#include "windows/PreferenceWindow.h"

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
QByteArray spaced(const QByteArray& bytes) { return bytes.toHex(' ').toUpper(); }

// What the link logged at level 1 and above.
QStringList notices(const LogCapture& log) {
  QStringList lines;
  for (const QString& line : log.lines)
    if (!line.startsWith("DBUG: ") && line.contains("IPC")) lines << line;
  return lines;
}

ScriptedDialogs& dialogs() { return static_cast<ScriptedDialogs&>(Dialogs::instance()); }

std::shared_ptr<Korvel> makeDevice(const QString& serial) {
  auto kv = std::make_shared<Korvel>();
  kv->serialNumber = serial;
  kv->myTavi = std::make_shared<Tavi>(kv);
  return kv;
}

TEST(FramepickerIPC, InitReadsScreenAndColourPreferences) {
  PrefManager::InitPrefs("framepicker-ipc-test");
  Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055)},
                                            {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}});
  const struct {
    const char* screen;
    const char* color;
    qint64 expectedScreen;
    quint32 expectedColor;
  } cases[] = {
      {nullptr, nullptr, 0, 0x3F3F3F},     // nothing stored ("null")
      {"1", "&h00FF0000", 1, 0x00FF0000},  // the second screen, opaque red
      {"2", "&h7F00FF00", 0, 0x7F00FF00},  // an index past the last screen
      {"-1", "&hZZ", 0, 0x3F3F3F},         // neither parses
  };
  for (const auto& c : cases) {
    if (c.screen) PrefManager::SetPref("active-screen", c.screen);
    if (c.color) PrefManager::SetPref("frameColor", c.color);
    FramepickerIPC::taviAppStatus = FramepickerIPC::kConnected;
    FramepickerIPC::Init();
    EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
    EXPECT_EQ(FramepickerIPC::selectionScreen, c.expectedScreen) << (c.screen ? c.screen : "null");
    EXPECT_EQ(FramepickerIPC::selectionFrameColor, c.expectedColor) << (c.color ? c.color : "null");
  }
  Screens::setFake(std::nullopt);
}

// Frames from Framepicker as the device link's poll hands them over, one read
// at a time, with Framepicker's device active or not.
TEST(FramepickerIPC, FramesFromFramepicker) {
  const char* kSelection = "0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D";
  const struct {
    const char* name;
    std::vector<QByteArray> reads;  // hex text
    bool active;
    std::vector<QByteArray> queued;    // on the device's user queue
    std::vector<QByteArray> messages;  // on its message queue
    qint64 status;
    QStringList logged;
  } cases[] = {
      {"full screen", {"05 01 01 03 F6"}, true, {hex("40 05 01 01 03 F6")}, {}, FramepickerIPC::kConnected, {}},
      {"register recall", {"06 01 01 05 02 F1"}, true, {hex("40 06 01 01 05 02 F1")}, {},
       FramepickerIPC::kConnected, {}},
      {"busy", {"05 01 01 F2 07"}, true, {}, {}, FramepickerIPC::kBusy, {}},
      {"busy, then the selection in the same read",
       {QByteArray("05 01 01 F2 07 ") + kSelection}, true, {hex("40") + hex(kSelection)}, {},
       FramepickerIPC::kConnected, {}},
      {"a selection in two reads", {"0E 01 01 00 00 64 07", "1B 00 32 04 05 02 2D"}, true,
       {hex("40") + hex(kSelection)}, {}, FramepickerIPC::kConnected, {}},
      {"a selection and the start of the next frame", {QByteArray(kSelection) + " 05 01"}, true,
       {hex("40") + hex(kSelection)}, {}, FramepickerIPC::kConnected, {}},
      {"selection query", {"05 01 01 01 F8"}, true, {hex("40 05 01 01 01 F8")}, {}, FramepickerIPC::kConnected, {}},
      {"selection request", {"05 01 01 F1 08"}, true, {}, {hex("40 05 01 01 01 F8")}, FramepickerIPC::kConnected, {}},
      {"selection request without a device", {"05 01 01 F1 08"}, false, {}, {}, FramepickerIPC::kConnected, {}},
      {"relayed kind without a device", {"05 01 01 03 F6"}, false, {}, {}, FramepickerIPC::kConnected, {}},
      {"one byte changed", {"05 01 01 03 F7"}, true, {}, {}, FramepickerIPC::kStarting,
       {"_ERR: Bad Checksum in IPC from Korvel Tavi App"}},
      {"a selection without its fields", {"05 01 01 00 F9"}, true, {}, {}, FramepickerIPC::kStarting,
       {"_ERR: IPC Msg from Korvel Tavi App too short for its kind 00, dropped: 5 bytes"}},
      {"a register set without its register", {"05 01 01 04 F5"}, true, {}, {}, FramepickerIPC::kStarting,
       {"_ERR: IPC Msg from Korvel Tavi App too short for its kind 04, dropped: 5 bytes"}},
      {"the device's own status kind", {"05 01 01 02 F7"}, true, {}, {}, FramepickerIPC::kStarting,
       {"_ERR: Unknown IPC Message from Tavi Application"}},
      {"preferences, which go the other way", {"05 01 01 F4 05"}, true, {}, {}, FramepickerIPC::kStarting,
       {"_ERR: Unknown IPC Message from Tavi Application"}},
      {"quit", {"05 01 01 F0 09"}, true, {}, {}, FramepickerIPC::kStarting,
       {"_ERR: Unknown IPC Message from Tavi Application"}},
      {"kind F3", {"05 01 01 F3 06"}, true, {}, {}, FramepickerIPC::kStarting,
       {"_ERR: Unknown IPC Message from Tavi Application"}},
      {"a damaged frame and a good one behind it", {"05 01 01 F2 00 05 01 01 03 F6"}, true,
       {hex("40 05 01 01 03 F6")}, {}, FramepickerIPC::kConnected,
       {"_ERR: Bad Checksum in IPC from Korvel Tavi App"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const auto kv = makeDevice("S1");
    if (c.active) FramepickerIPC::activeTavi = kv;
    FramepickerIPC::taviAppStatus = FramepickerIPC::kStarting;
    for (const QByteArray& read : c.reads) FramepickerIPC::ReceiveTaviMsg(hex(read.constData()));
    EXPECT_EQ(std::vector<QByteArray>(kv->userSetControlQueue.begin(), kv->userSetControlQueue.end()), c.queued);
    EXPECT_EQ(std::vector<QByteArray>(kv->messageQueue.begin(), kv->messageQueue.end()), c.messages);
    EXPECT_EQ(FramepickerIPC::taviAppStatus, c.status);
    EXPECT_EQ(notices(log), c.logged);
    FramepickerIPC::ReleaseSockets();
    FramepickerIPC::activeTavi.reset();
  }
}

// The device gets the frame alone, and only when it fits one report.
TEST(FramepickerIPC, RelayedFrameLongerThanADeviceBlockIsRefused) {
  LogCapture log;
  const auto kv = makeDevice("S1");
  FramepickerIPC::activeTavi = kv;
  FramepickerIPC::ReceiveTaviMsg(IpcFrame::KindFrame(IpcFrame::kRegisterSet, QByteArray(56, '\x01')));
  EXPECT_EQ(kv->userSetControlQueue.size(), 1);
  FramepickerIPC::ReceiveTaviMsg(IpcFrame::KindFrame(IpcFrame::kRegisterSet, QByteArray(57, '\x01')));
  EXPECT_EQ(kv->userSetControlQueue.size(), 1);
  EXPECT_EQ(notices(log), QStringList{"_ERR: IPC Msg from Korvel Tavi App too long for the device, dropped: 62 bytes"});
  FramepickerIPC::activeTavi.reset();
}

TEST(FramepickerIPC, QuitWithoutEverStartingSendsNothing) {
  FramepickerIPC::ReleaseSockets();
  FramepickerIPC::QuitSelectionHelperApp();
  EXPECT_TRUE(FramepickerIPC::Talk.isNull());
  EXPECT_THROW(FramepickerIPC::SendTaviMsg(hex("01 01 F0"), true), NilObjectException);
}

TEST(FramepickerIPC, SelectionPrefsWithoutASocketSendNothing) {
  FramepickerIPC::ReleaseSockets();
  LogCapture log;
  EXPECT_NO_THROW(FramepickerIPC::SendSelectionPrefs());
  EXPECT_EQ(log.lines,
            QStringList{"DBUG: FramepickerIPC.SendSelectionPrefs(): Framepicker is not connected, nothing sent"});
}

// A run against a peer that plays Framepicker: it listens on the talk path,
// connects to the listen path, and reads and writes frames as Framepicker does.
class FramepickerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrefManager::InitPrefs(QStringLiteral("framepicker-run-tests"));
    window = std::make_unique<MainWindow>();
    theApp()->mainWin = window.get();
    dialogs().records.clear();
    FramepickerIPC::selectionScreen = 1;
    FramepickerIPC::selectionFrameColor = 0x7F00FF00;
  }
  void TearDown() override {
    theApp()->mainWin = nullptr;
    if (theApp()->prefWin) theApp()->prefWin->hide();
  }

  void launch() {
    FramepickerIPC::SelectorActivate(device);
    ASSERT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kStarting);
    ASSERT_EQ(FramepickerIPC::activeTavi.lock(), device);
  }
  FramepickerStandIn framepicker;
  LogCapture log;
  std::unique_ptr<MainWindow> window;
  std::shared_ptr<Korvel> device = makeDevice("S1");
  FramepickerPeer peer;
};

TEST_F(FramepickerRunTest, FramesFlowBothWaysUntilFramepickerQuits) {
  launch();
  ASSERT_TRUE(peer.start());
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kConnected);
  // screen 1, colour 0x7F00FF00
  EXPECT_EQ(spaced(peer.read(10)), "0A 01 01 F4 01 7F 00 FF 00 81");

  peer.write(hex("05 01 01 F2 07"));
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kBusy);
  peer.write(hex("0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D 06 01 01 04 02 F2"));
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kConnected);
  ASSERT_EQ(device->userSetControlQueue.size(), 2);
  EXPECT_EQ(spaced(device->userSetControlQueue[0]), "40 0E 01 01 00 00 64 07 1B 00 32 04 05 02 2D");
  EXPECT_EQ(spaced(device->userSetControlQueue[1]), "40 06 01 01 04 02 F2");

  // The device's blocks reach the peer unchanged.
  const QByteArray status = Tavi::MakeControlBlock(Tavi::kKindStatus, hex("0064 071B 0032 0405 02 0780 0438 0003"));
  device->myTavi->ReceiveControlBlock(status);
  EXPECT_EQ(peer.read(status.size()), status);

  // The peer asks for the Settings window.
  peer.write(hex("05 01 01 F5 04"));
  ASSERT_NE(theApp()->prefWin, nullptr);
  EXPECT_TRUE(theApp()->prefWin->isVisible());
  EXPECT_EQ(theApp()->prefWin->PrefPagePanel->currentIndex(), PreferenceWindow::kSelectionPage);
  EXPECT_NE(qobject_cast<DisplaySelectorControl*>(theApp()->prefWin->myDisplaySelectorControl()), nullptr);

  peer.talk.disconnectFromServer();
  ASSERT_TRUE(QTest::qWaitFor([] { return FramepickerIPC::taviAppStatus == FramepickerIPC::kNotRunning; }, 5000));
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
  EXPECT_EQ(window->myToolbar->ScreenSelectTB->text(), "Show Selection");
  EXPECT_EQ(MainMenu::Item("MI_ShowFramepicker")->text(), "Show Framepicker");
  EXPECT_EQ(notices(log), QStringList({"INFO: IPC Connected on: " + FramepickerIPC::listenPath,
                                       "_ERR: IPC Listen Error: 102", "INFO: IPC Listen: Framepicker Quit"}));
  EXPECT_TRUE(dialogs().records.empty());
}

TEST_F(FramepickerRunTest, QuitMessageGoesOutBeforeTheStop) {
  launch();
  ASSERT_TRUE(peer.start());
  peer.read(10);
  FramepickerIPC::SelectorDeactivate();
  EXPECT_EQ(spaced(peer.read(5)), "05 01 01 F0 09");
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
  // The status waits for the connection to go.
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kConnected);
}

// A length byte that holds no frame: the rest of the stream cannot be read.
TEST_F(FramepickerRunTest, FrameLengthTooSmallEndsTheConnection) {
  launch();
  ASSERT_TRUE(peer.start());
  peer.read(10);
  peer.write(hex("03 01 01 05 01 01 03 F6"));
  EXPECT_TRUE(device->userSetControlQueue.isEmpty());
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.talk.state() == QLocalSocket::UnconnectedState; }, 5000));
  EXPECT_TRUE(notices(log).contains("_ERR: Bad frame length in IPC from Korvel Tavi App: 3, 8 bytes dropped, disconnecting"));
}

// Whatever takes the sockets away, connected or busy, the link no longer says
// it is connected unless it has a talking socket again, and the frame
// colour's sending finds nothing to write to without failing.
TEST_F(FramepickerRunTest, EveryWayTheSocketsGoLeavesTheLinkNotConnected) {
  Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)},
                                            {QRect(-1280, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024)}});
  FakeClock clock;
  const QString executable = framepicker.executable();
  const struct {
    const char* name;
    std::function<void(FramepickerPeer&, DisplaySelectorControl&)> drop;
  } cases[] = {
      {"the screen chooser restarts Framepicker",
       [](FramepickerPeer&, DisplaySelectorControl& chooser) { chooser.MouseUp(105, 156); }},
      {"the restarted Framepicker cannot start",
       [&](FramepickerPeer&, DisplaySelectorControl& chooser) {
         chooser.MouseUp(105, 156);
         QFile::remove(executable);
         clock.advance(FramepickerIPC::kRestartPauseMs);
       }},
      {"the sockets are released", [](FramepickerPeer&, DisplaySelectorControl&) { FramepickerIPC::ReleaseSockets(); }},
      {"Framepicker closes its connection",
       [](FramepickerPeer& framepickerPeer, DisplaySelectorControl&) {
         framepickerPeer.talk.disconnectFromServer();
         ASSERT_TRUE(QTest::qWaitFor(
             [] { return FramepickerIPC::taviAppStatus == FramepickerIPC::kNotRunning; }, 5000));
       }},
      {"a frame length that ends the connection",
       [](FramepickerPeer& framepickerPeer, DisplaySelectorControl&) { framepickerPeer.write(hex("03 01 01")); }},
  };
  for (const auto& c : cases) {
    for (const bool busy : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (busy ? ", busy" : ", idle"));
      QFile::copy(QStringLiteral("/bin/true"), executable);
      DisplaySelectorControl chooser;
      launch();
      FramepickerPeer framepickerPeer;
      ASSERT_TRUE(framepickerPeer.start());
      framepickerPeer.read(10);
      if (busy) framepickerPeer.write(hex("05 01 01 F2 07"));
      ASSERT_EQ(FramepickerIPC::taviAppStatus, busy ? FramepickerIPC::kBusy : FramepickerIPC::kConnected);

      c.drop(framepickerPeer, chooser);
      const bool saysConnected = FramepickerIPC::taviAppStatus == FramepickerIPC::kConnected ||
                                 FramepickerIPC::taviAppStatus == FramepickerIPC::kBusy;
      EXPECT_FALSE(saysConnected && FramepickerIPC::Talk.isNull()) << "status " << FramepickerIPC::taviAppStatus;
      EXPECT_NO_THROW(FramepickerIPC::SendSelectionPrefs());

      FramepickerIPC::ReleaseSockets();
      FramepickerIPC::taviAppStatus = FramepickerIPC::kNotRunning;
      FramepickerIPC::activeTavi.reset();
    }
  }
  Screens::setFake(std::nullopt);
}

// A restart leaves a quarter second between the old Framepicker and the new.
// Whatever stops the selection meanwhile (the switch, its menu command, the
// quit, the served device closing) ends the restart: half a second later no
// Framepicker has been started, and the switch offers to show it again.
TEST_F(FramepickerRunTest, WhateverStopsTheSelectionDuringARestartEndsIt) {
  Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)},
                                            {QRect(-1280, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024)}});
  FakeClock clock;
  MainToolbar* bar = window->myToolbar;
  const struct {
    const char* name;
    std::function<void(const std::shared_ptr<Korvel>&)> stop;
    const char* toolbarText;
    const char* menuText;
  } cases[] = {
      {"the toolbar switch", [&](const auto&) { window->myToolbar_Action(bar, bar->ScreenSelectTB); },
       "Show Selection", "Show Selection"},
      {"the menu command", [](const auto&) { MainMenu::Dispatch("MI_ShowFramepicker"); }, "Show Selection",
       "Show Selection"},
      {"quitting Korvel Control",
       [](const auto&) {
         theApp()->Event_CancelClose();
         theApp()->KVDetectionEnable();
       },
       nullptr, nullptr},
      {"the device closing", [](const auto& served) { served->Close(true); }, "Show Selection", "Show Framepicker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<Korvel> served = makeDevice("S2");
    DisplaySelectorControl chooser;
    FramepickerIPC::SelectorActivate(served);
    SelectionLinkHost::SetToggleTexts("Hide Selection", "Hide Selection");
    auto first = std::make_unique<FramepickerPeer>();
    ASSERT_TRUE(first->start());
    first->read(10);

    chooser.MouseUp(105, 156);
    ASSERT_TRUE(FramepickerIPC::RestartPending());
    first.reset();
    clock.advance(FramepickerIPC::kRestartPauseMs / 2);
    c.stop(served);
    clock.advance(500);

    EXPECT_FALSE(FramepickerIPC::RestartPending());
    EXPECT_TRUE(FramepickerIPC::TaviListener.isNull()) << "a Framepicker was started";
    EXPECT_FALSE(QFile::exists(FramepickerIPC::listenPath));
    EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
    EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
    if (!c.toolbarText) continue;  // the program ends
    EXPECT_EQ(bar->ScreenSelectTB->text(), c.toolbarText);
    EXPECT_EQ(MainMenu::Item("MI_ShowFramepicker")->text(), c.menuText);
  }
  Screens::setFake(std::nullopt);
}

// A socket file left by an earlier run of ours is taken over; anything else
// in the way keeps Framepicker from starting.
TEST_F(FramepickerRunTest, StaleSocketFileIsRemovedOnlyWhenItIsOurs) {
  const QByteArray path = QFile::encodeName(FramepickerIPC::listenPath);
  const auto leaveSocket = [&] {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  };
  leaveSocket();
  launch();
  ASSERT_TRUE(peer.start());
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kConnected);
  FramepickerIPC::ReleaseSockets();
  FramepickerIPC::taviAppStatus = FramepickerIPC::kNotRunning;

  if (::getuid() != 0) GTEST_SKIP() << "another user's socket needs root to make";
  leaveSocket();
  ASSERT_EQ(::lchown(path.constData(), 65534, 65534), 0);
  FramepickerIPC::SelectorActivate(device);
  EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
  EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
  struct stat info {};
  ASSERT_EQ(::lstat(path.constData(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  ASSERT_EQ(dialogs().records.size(), 1u);
  EXPECT_EQ(dialogs().records[0].text, "Framepicker could not be started: cannot listen on " +
                                           FramepickerIPC::listenPath + ": " + FramepickerIPC::listenPath +
                                           " belongs to another user");
}

TEST_F(FramepickerRunTest, FramepickerThatCannotStartLeavesTheLinkIdle) {
  const QString executable = framepicker.executable();
  const struct {
    const char* name;
    std::function<void()> spoil;
    QString reason;
  } cases[] = {
      {"missing", [&] { QFile::remove(executable); }, executable + " is missing"},
      {"not executable",
       [&] {
         QFile::remove(executable);
         QFile file(executable);
         file.open(QIODevice::WriteOnly);
         file.write("#!/bin/sh\n");
       },
       executable + " is not an executable file"},
      {"a folder",
       [&] {
         QFile::remove(executable);
         QDir().mkdir(executable);
       },
       executable + " is not an executable file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs().records.clear();
    log.clear();
    c.spoil();
    FramepickerIPC::SelectorActivate(device);
    EXPECT_EQ(FramepickerIPC::taviAppStatus, FramepickerIPC::kNotRunning);
    EXPECT_EQ(FramepickerIPC::activeTavi.lock(), nullptr);
    EXPECT_TRUE(FramepickerIPC::TaviListener.isNull());
    EXPECT_FALSE(QFile::exists(FramepickerIPC::listenPath));
    ASSERT_EQ(dialogs().records.size(), 1u);
    EXPECT_EQ(dialogs().records[0].title, "Framepicker");
    EXPECT_EQ(dialogs().records[0].text, "Framepicker could not be started: " + c.reason);
    EXPECT_EQ(notices(log), QStringList{"_ERR: FramepickerIPC.LaunchApp(): Framepicker could not be started: " + c.reason});
  }
}

// Framepicker's socket must be this user's: another user's program on its
// path gets nothing.
TEST_F(FramepickerRunTest, TalkRefusesAListenerOfAnotherUser) {
  if (::getuid() != 0) GTEST_SKIP() << "a listener of another user needs root to make";
  ASSERT_EQ(::chmod(QFile::encodeName(framepicker.sockets.path()).constData(), 0777), 0);
  const QByteArray talk = QFile::encodeName(FramepickerIPC::talkPath);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Listen as another user; report the number of bytes received.
    ::alarm(10);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, talk.constData(), talk.size() + 1);
    ::umask(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) ::_exit(101);
    (void)::write(ready[1], "x", 1);
    const int connection = ::accept(fd, nullptr, nullptr);
    char buffer[64];
    qint64 total = 0;
    for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;) total += n;
    ::_exit(int(total));
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  launch();
  peer.talk.connectToServer(FramepickerIPC::listenPath);
  ASSERT_TRUE(peer.talk.waitForConnected(5000));
  ASSERT_TRUE(QTest::qWaitFor([] { return FramepickerIPC::taviAppStatus == FramepickerIPC::kConnected; }, 5000));
  FramepickerIPC::SelectorDeactivate();
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(notices(log).contains("_ERR: IPC Talk: " + FramepickerIPC::talkPath + " is another user's, not connected"));
}

TEST(FramepickerIPC, QuitStopsOnlyOurOwnFramepicker) {
  // Two programs named Framepicker: ours in the resource folder, and a stranger's.
  QTemporaryDir resources, elsewhere;
  const QString ours = QDir(resources.path()).filePath("Framepicker");
  const QString theirs = QDir(elsewhere.path()).filePath("Framepicker");
  ASSERT_TRUE(QFile::copy("/bin/sleep", ours));
  ASSERT_TRUE(QFile::copy("/bin/sleep", theirs));
  Paths::setResourceFolderOverride(resources.path());
  QProcess ourProcess, theirProcess;
  ourProcess.start(ours, {"30"});
  theirProcess.start(theirs, {"30"});
  ASSERT_TRUE(ourProcess.waitForStarted());
  ASSERT_TRUE(theirProcess.waitForStarted());

  FramepickerIPC::QuitSelectionHelperApp();

  EXPECT_TRUE(ourProcess.waitForFinished(5000));
  EXPECT_EQ(theirProcess.state(), QProcess::Running);
  theirProcess.kill();
  theirProcess.waitForFinished();
  Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES));
}

}  // namespace
