/*
 * Tests the device console window at two levels. ConsoleWindowTest uses a device object without a
 * link: typed lines and button clicks leave blocks in its message queue, and received messages are
 * handed straight to the window. ConsoleLinkTest puts the device behind an emulated link, where
 * the same actions are checked as complete frames on the bus. There the link must be run for
 * queued requests to go out and answers to come back. In both fixtures the window is deleted
 * before the device it belongs to.
 */
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include "EmulatorTestSupport.h"
#include "LinkDriver.h"
#include "LinkTestSupport.h"
#include "WindowsTestSupport.h"
#include "app/MainMenu.h"
#include "core/MemoryBlockOperations.h"
#include "device/link/Korvel.h"
#include "platform/WindowFrame.h"
#include "widgets/KVTextField.h"
#include "windows/ConsoleWindow.h"

namespace {
using windowtest::WindowsTest;

// Upper bounds in link ticks, for discovering a device and for a request or its answer; a wait
// ends as soon as its condition holds.
constexpr int kDiscoveryTicks = 30000;
constexpr int kAnswerTicks = 2000;

// Gives digits without spaces, as in "6268", while the frames of the link tests are written with
// spaces, as in "62 68".
QString hex(const QByteArray& block) { return MemoryBlockOperations::MemoryBlockAsHexString(block); }

// A console message from the device, framed: [L][98][text][checksum].
QByteArray consoleMessage(const QByteArray& text) { return linktest::message(QByteArray(1, 98) + text); }

// A device with the co-processor, as it introduces itself on the bus.
emulator::DeviceConfig coProcessorDevice() {
  // The two-menu device has no co-processor by itself, so the plain cases use it unchanged; a
  // present VantorInfo is what makes the difference here.
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.usb = {"Korvel Enhanced", 2064};
  config.vantor = emulator::VantorInfo{};
  return config;
}

class ConsoleWindowTest : public WindowsTest {
 protected:
  // OpenConsole creates the window and leaves it in myConsoleWindow, from where the fixture takes
  // it. The title parts are set first, but the title uses them only once the window is activated.
  void SetUp() override {
    WindowsTest::SetUp();
    kv = std::make_shared<Korvel>();
    kv->name = QStringLiteral("Booth");
    kv->serialNumber = QStringLiteral("S77");
    kv->modelNumber = QStringLiteral("KV 20");
    kv->OpenConsole();
    console = kv->myConsoleWindow;
  }
  void TearDown() override {
    // The window goes while kv still exists, since kv is a member that outlives TearDown. If the
    // window is already gone, the QPointer is null and the delete does nothing.
    delete console.data();
    WindowsTest::TearDown();
  }

  // Types a line and presses Return, as the user does.
  void enter(const QString& line) {
    // A raw byte line stays in the field after Return, so without this the next line would be
    // typed onto its end.
    console->CommandText->clear();
    // One key a character, as a keyboard delivers them.
    for (const QChar c : line)
      QTest::sendKeyEvent(QTest::Click, console->CommandText, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(console->CommandText, Qt::Key_Return);
  }
  // Takes the blocks out of the queue, so each call reports only what was added since the last
  // one. Blocks are still unframed: "help" is 62 68 65 6C 70 00 here, and gains its length and
  // checksum when written to the link.
  QStringList queued() {
    QStringList blocks;
    for (const QByteArray& block : kv->messageQueue) blocks.append(hex(block));
    kv->messageQueue.clear();
    return blocks;
  }

  std::shared_ptr<Korvel> kv;
  QPointer<ConsoleWindow> console;
};

TEST_F(ConsoleWindowTest, ControlsAsLaidOut) {
  ConsoleWindow& w = *console;
  // The plain title holds until the first activation, which this test doesn't cause.
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Console"));
  EXPECT_EQ(w.size(), QSize(600, 424));
  EXPECT_EQ(w.minimumSize(), QSize(600, 424));
  EXPECT_EQ(w.maximumSize(), QSize(32000, 32000));
  windowtest::expectLayout(
      {
          {"ConsoleText", w.ConsoleText, {0, 35, 600, 350}, ""},
          {"CommandText", w.CommandText, {8, 393, 584, 24}, ""},
          {"Separator1", w.Separator1, {0, 385, 600, 1}, ""},
          {"BootloaderButton", w.BootloaderButton, {11, 3, 133, 24}, "Vantor to KBOOT"},
          {"ResetButton", w.ResetButton, {288, 3, 98, 24}, "Reset"},
          {"BootloaderButton1", w.BootloaderButton1, {156, 3, 112, 24}, "Vantor Reset"},
          {"GoKernelButton", w.GoKernelButton, {398, 3, 98, 24}, "To Kernel"},
      },
      &w);
  EXPECT_TRUE(w.ConsoleText->isReadOnly());
  EXPECT_EQ(w.ConsoleText->font().family(), QStringLiteral("Courier"));
  EXPECT_EQ(w.ConsoleText->font().pixelSize(), 14);
  EXPECT_EQ(w.CommandText->font().family(), QStringLiteral("Courier"));
  EXPECT_EQ(w.CommandText->font().pixelSize(), 13);
  EXPECT_EQ(w.CommandText->TypingLimit(), 0);
  EXPECT_FALSE(w.ConsoleText->focusPolicy() & Qt::TabFocus) << "not a tab stop";
}

TEST_F(ConsoleWindowTest, ResizingGrowsTheAreaAndKeepsTheLineAtTheBottom) {
  // The window grows by 200 by 100: the text area takes both, the separator and command line move
  // down 100 and widen by 200, and the buttons stay put.
  console->resize(800, 524);
  EXPECT_EQ(console->ConsoleText->geometry(), QRect(0, 35, 800, 450));
  EXPECT_EQ(console->Separator1->geometry(), QRect(0, 485, 800, 1));
  EXPECT_EQ(console->CommandText->geometry(), QRect(8, 493, 784, 24));
  EXPECT_EQ(console->GoKernelButton->geometry(), QRect(398, 3, 98, 24));
}

// The blocks are a list so that a line which queues nothing, or more than one block, also fails.
// Sent commands empty the field, while raw bytes leave it as typed.
struct LineCase {
  const char* name;
  QString typed;
  QStringList blocks;  // queued, in hex
  QString lineAfter;
};

TEST_F(ConsoleWindowTest, ReturnSendsTheCommandLine) {
  const QString sixty = QString(60, QLatin1Char('a'));
  // A long command is cut to 49 characters, and the closing zero comes on top: 1 type byte, 49
  // times 61 and 00 make a block of 51 bytes.
  const QString sent49 = QStringLiteral("62") + QString(49, QLatin1Char('a')).toLatin1().toHex().toUpper() +
                         QStringLiteral("00");
  // A line starting with 0x is sent as one bare byte, without the 62 type or a closing zero. Hex
  // digits are read up to the first other character and the low 8 bits kept: 0x1FF is 511, which
  // leaves 255, or FF; 0x2Gz stops at G and gives 02; no digits give 00.
  const LineCase cases[] = {
      {"empty line", "", {"62"}, ""},
      {"a command", "help", {"6268656C7000"}, ""},
      {"60 characters send 49", sixty, {sent49}, ""},
      {"clear with a leading blank is a command", " clear", {"6220636C65617200"}, ""},
      {"raw byte", "0x1F", {"1F"}, "0x1F"},
      {"raw prefix alone", "0x", {"00"}, "0x"},
      {"raw byte, low 8 bits", "0x1FF", {"FF"}, "0x1FF"},
      {"raw byte, digits up to the first other character", "0x2Gz", {"02"}, "0x2Gz"},
      {"raw byte, no digits", "0xzz", {"00"}, "0xzz"},
      {"prefix elsewhere is a command", "abc0x1F", {"626162633078314600"}, ""},
      {"one byte a character", QString::fromUtf8("caf\u00E9"), {"62636166E900"}, ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    enter(c.typed);
    EXPECT_EQ(queued(), c.blocks);
    EXPECT_EQ(console->CommandText->text(), c.lineAfter);
  }
}

TEST_F(ConsoleWindowTest, ACharacterWithoutASingleByteIsRefusedAsTyped) {
  QTest::keyClicks(console->CommandText, QStringLiteral("t"));
  // The euro sign, U+20AC, has no Latin-1 byte, unlike U+00E9, which is sent as E9 in the test
  // above.
  QTest::sendKeyEvent(QTest::Click, console->CommandText, Qt::Key_unknown, QString(QChar(0x20AC)), Qt::NoModifier);
  EXPECT_EQ(console->CommandText->text(), QStringLiteral("t"));
}

TEST_F(ConsoleWindowTest, ARawByteStaysForAResend) {
  enter(QStringLiteral("0x1F"));
  // Return is pressed directly because enter() would clear the line that is to be sent again.
  QTest::keyClick(console->CommandText, Qt::Key_Return);
  EXPECT_EQ(queued(), QStringList({"1F", "1F"}));
}

TEST_F(ConsoleWindowTest, ClearEmptiesTheAreaAndSendsNothing) {
  console->ReceiveData(consoleMessage(QByteArray("boot ok\n")));
  ASSERT_FALSE(console->ConsoleText->toPlainText().isEmpty());
  enter(QStringLiteral("clear"));
  // Only the exact word is handled locally; with a leading blank it goes to the device, as the
  // command line cases show.
  EXPECT_TRUE(queued().isEmpty());
  EXPECT_TRUE(console->ConsoleText->toPlainText().isEmpty());
  EXPECT_TRUE(console->CommandText->text().isEmpty());
}

TEST_F(ConsoleWindowTest, OtherKeysAreTyping) {
  EXPECT_FALSE(console->CommandText_KeyDown(QStringLiteral("a")));
  EXPECT_FALSE(console->CommandText_KeyDown(QString(QChar(3))));  // Enter is not Return
  EXPECT_TRUE(queued().isEmpty());
}

TEST_F(ConsoleWindowTest, ButtonsQueueTheirRequests) {
  struct Case {
    const char* name;
    QPushButton* button;
    bool hasVantor;
    QString block;
  };
  // Vantor Reset and To Kernel with a co-processor are missing here because they write to the
  // device at once instead of queueing; ConsoleLinkTest covers them.
  const Case cases[] = {
      {"Reset", console->ResetButton, false, "58"},
      {"To Kernel without co-processor", console->GoKernelButton, false, "56"},
      {"Vantor to KBOOT", console->BootloaderButton, false, "80F0"},
      {"Vantor to KBOOT, co-processor", console->BootloaderButton, true, "80F0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv->hasVantor = c.hasVantor;
    c.button->click();
    EXPECT_EQ(queued(), QStringList{c.block});
  }
}

struct ReceiveCase {
  const char* name;
  QByteArray message;
  QString shown;
};

TEST_F(ConsoleWindowTest, ReceivedTextIsAppendedAsPlainText) {
  // The length byte counts itself, the type and the checksum, so 07 leaves 4 bytes of text, 61 62
  // 63 00, of which the zero isn't shown, and 03 leaves none. With 3F, or 63, only 5 bytes
  // arrived, so the 3 after the type are shown and none is dropped as a checksum.
  const ReceiveCase cases[] = {
      {"text and the device's zero", QByteArray::fromHex("07626162630071"), "abc"},
      {"a carriage return and line feed end one line", consoleMessage(QByteArray("a\r\nb\rc\n")), "a\nb\nc\n"},
      {"no text", QByteArray::fromHex("03629B"), ""},
      {"bytes above 127 as Latin-1", consoleMessage(QByteArray("caf\xE9")), QString::fromUtf8("café")},
      {"markup stays text", consoleMessage(QByteArray("<b>x</b>")), "<b>x</b>"},
      {"length byte beyond the report: only what arrived", QByteArray::fromHex("3F62787978"), "xyx"},
      {"empty report", QByteArray(), ""},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Received text is appended, so the previous case has to be removed first.
    console->ConsoleText->clear();
    console->ReceiveData(c.message);
    EXPECT_EQ(console->ConsoleText->toPlainText(), c.shown);
  }
}

TEST_F(ConsoleWindowTest, TextCollectsWhileHiddenAndTheAreaShowsItsEnd) {
  windowtest::activate(console);
  console->close();
  ASSERT_FALSE(console->isVisible());
  for (int i = 0; i < 200; ++i) console->ReceiveData(consoleMessage(QByteArray("line ") + QByteArray::number(i) + "\n"));
  // Opening again must bring back the same window with the text it collected while hidden, not a
  // new one.
  kv->OpenConsole();
  EXPECT_EQ(kv->myConsoleWindow, console);
  EXPECT_TRUE(console->isVisible());
  EXPECT_TRUE(console->ConsoleText->toPlainText().startsWith(QStringLiteral("line 0\nline 1\n")));
  EXPECT_TRUE(console->ConsoleText->toPlainText().endsWith(QStringLiteral("line 199\n")));
  QScrollBar* bar = console->ConsoleText->verticalScrollBar();
  // Without overflow both bar values would be 0 and the next check would pass without proving
  // anything.
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(ConsoleWindowTest, TheTitleFollowsTheDeviceAtEachActivation) {
  windowtest::activate(console);
  EXPECT_EQ(console->windowTitle(), QStringLiteral("Booth (S77) - KV 20 - Console"));
  kv->name = QStringLiteral("Booth 2");
  // A changed name alone doesn't touch the title; it is rebuilt on activation.
  EXPECT_EQ(console->windowTitle(), QStringLiteral("Booth (S77) - KV 20 - Console"));
  // The window has to lose activation first, or activating it again would change nothing.
  QApplication::setActiveWindow(nullptr);
  windowtest::activate(console);
  EXPECT_EQ(console->windowTitle(), QStringLiteral("Booth 2 (S77) - KV 20 - Console"));
}

TEST_F(ConsoleWindowTest, MenuCommandsHideAndMinimiseWithoutClaimingTheCommand) {
  windowtest::activate(console);
  // Dispatch returns false although the window does act on the command, unlike the About window,
  // where CloseWindow returns true.
  EXPECT_FALSE(MainMenu::Dispatch(QStringLiteral("MinimizeWindow")));
  EXPECT_TRUE(WindowFrame::isMinimized(console));
  console->showNormal();
  windowtest::activate(console);
  EXPECT_FALSE(MainMenu::Dispatch(QStringLiteral("CloseWindow")));
  EXPECT_FALSE(console->isVisible());
  EXPECT_TRUE(console) << "closing only hides";
  EXPECT_FALSE(listed(console)) << "the console never enters the Window menu";
}

TEST_F(ConsoleWindowTest, QuittingClosesIt) {
  quit();
  // Outside quitting a close only hides the console. The event is sent directly so that its
  // accepted state can be read afterwards.
  QCloseEvent event;
  QApplication::sendEvent(console, &event);
  EXPECT_TRUE(event.isAccepted());
}

TEST_F(ConsoleWindowTest, ABackgroundClickTakesTheFocusFromTheCommandLine) {
  windowtest::activate(console);
  console->CommandText->setFocus();
  ASSERT_TRUE(console->CommandText->hasFocus());
  // The point lies on bare window: right of the last button, which ends at x = 496, and above the
  // text area, which begins at y = 35.
  QTest::mouseClick(console, Qt::LeftButton, {}, QPoint(590, 15));
  EXPECT_FALSE(console->CommandText->hasFocus());
}

// The console of a device behind the real link and the emulator.
class ConsoleLinkTest : public WindowsTest {
 protected:
  // Runs the link until discovery has brought the device to its refresh state, and only then opens
  // the console. The console is looked up anew each time, since every start builds a new link and
  // device.
  void start(emulator::DeviceConfig config) {
    link = std::make_unique<linktest::LinkDriver>(std::move(config));
    link->start();
    ASSERT_TRUE(link->runUntilState(Korvel::kStateRefresh, kDiscoveryTicks));
    link->kv->OpenConsole();
    console = link->kv->myConsoleWindow;
  }
  void TearDown() override {
    // The console goes first because its owner is the device held by the link.
    delete console.data();
    link.reset();
    WindowsTest::TearDown();
  }
  // Hex of the frames written since tick `from`.
  std::vector<std::string> framesSince(emulator::Time from) const {
    std::vector<std::string> out;
    for (const auto& f : link->sentSince(from)) out.push_back(emulator::hex(f.frame));
    return out;
  }
  // Looks for an exact match anywhere among the frames since the tick, so other link traffic in
  // between doesn't matter.
  bool wrote(emulator::Time from, const std::string& frame) const {
    const auto frames = framesSince(from);
    return std::find(frames.begin(), frames.end(), frame) != frames.end();
  }
  bool registered() const { return theApp()->connectedKorvels.contains(link->kv); }

  std::unique_ptr<linktest::LinkDriver> link;
  QPointer<ConsoleWindow> console;
};

TEST_F(ConsoleLinkTest, ALineGoesOutAsAConsoleMessageAndTheAnswerShows) {
  emulator::DeviceConfig config = emulator::testing::twoMenuDevice();
  config.consoleReplies["help"] = "commands: help, ver\r\n";
  start(config);
  // Taken before typing, so that frames from discovery can't satisfy the search.
  const emulator::Time from = link->tick;
  QTest::keyClicks(console->CommandText, QStringLiteral("help"));
  QTest::keyClick(console->CommandText, Qt::Key_Return);
  ASSERT_TRUE(link->runUntil([&] { return !console->ConsoleText->toPlainText().isEmpty(); }, kAnswerTicks));
  // The first byte is the length of the whole frame, 8, and the last makes all bytes add up to a
  // multiple of 256: 08 + 62 + 68 + 65 + 6C + 70 + 00 + ED is 768.
  EXPECT_TRUE(wrote(from, "08 62 68 65 6C 70 00 ED"));
  EXPECT_EQ(console->ConsoleText->toPlainText(), QStringLiteral("commands: help, ver\n"));

  const emulator::Time empty = link->tick;
  // The field was emptied when "help" was sent, so this Return sends an empty line: the type byte
  // alone, in a frame of 3 bytes.
  QTest::keyClick(console->CommandText, Qt::Key_Return);
  ASSERT_TRUE(link->runUntil([&] { return wrote(empty, "03 62 9B"); }, kAnswerTicks));
}

struct LeavingCase {
  const char* name;
  bool vantor;
  // A pointer to member, because the table is built before any console exists and each case opens
  // its own.
  QPushButton* ConsoleWindow::*button;
  const char* frame;
  bool leavesRegistry;
};

TEST_F(ConsoleLinkTest, RequestsReachTheDeviceAndThoseThatLeaveTakeTheDeviceOut) {
  // To Kernel depends on the device: 56 without a co-processor, 80 10 with one. Only the last two
  // requests take the device out of the app's list; Vantor to KBOOT leaves it registered.
  const LeavingCase cases[] = {
      {"Reset", false, &ConsoleWindow::ResetButton, "03 58 A5", false},
      {"To Kernel", false, &ConsoleWindow::GoKernelButton, "03 56 A7", false},
      {"Vantor to KBOOT", true, &ConsoleWindow::BootloaderButton, "04 80 F0 8C", false},
      {"To Kernel, co-processor", true, &ConsoleWindow::GoKernelButton, "04 80 10 6C", true},
      {"Vantor Reset", true, &ConsoleWindow::BootloaderButton1, "04 80 F2 8A", true},
  };
  for (const LeavingCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.vantor ? coProcessorDevice() : emulator::testing::twoMenuDevice());
    // Here the flag comes from discovery, not from the test, so this confirms that the emulated
    // device was recognised as intended.
    ASSERT_EQ(link->kv->hasVantor, c.vantor);
    windowtest::activate(console);
    const emulator::Time from = link->tick;
    (console->*c.button)->click();
    if (c.leavesRegistry) {
      // Written at once, before the device left: no tick reaches it any more.
      EXPECT_TRUE(wrote(from, c.frame));
      EXPECT_FALSE(registered());
      EXPECT_EQ(link->kv->korvelStatus, Korvel::kStatusClosed);
      EXPECT_TRUE(theApp()->detectionEnabled());
      EXPECT_TRUE(console->isVisible()) << "the console stays open";
      // The device has left the app's list, but it and its console still refer to each other.
      EXPECT_EQ(console->Owner(), link->kv);
      EXPECT_EQ(link->kv->myConsoleWindow, console);
    } else {
      EXPECT_TRUE(link->runUntil([&] { return wrote(from, c.frame); }, kAnswerTicks));
      EXPECT_TRUE(registered());
    }
    // Same order as in TearDown, so that the next case starts without the old window or link.
    delete console.data();
    link.reset();
  }
}

}  // namespace
