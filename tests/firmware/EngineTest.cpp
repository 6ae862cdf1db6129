// The engine's steps on a device without transport: what each state queues,
// the pauses on the clock seam, the mends (acknowledgements only in their own
// state, no step inside a box, Abort back to idle, no start on an empty
// script), and the window it writes to only while it exists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "KbootTestSupport.h"
#include "SoftwareFileSupport.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "core/WindowMenuManager.h"
#include "device/link/Korvel.h"
#include "firmware/ProgramFirmware.h"
#include "platform/MsTimer.h"
#include "support/LogCapture.h"
#include "windows/WindowsTestSupport.h"
#include "windows/LoadSoftwareWindow.h"

namespace PF = ProgramFirmware;

namespace {

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (int v : values) out.append(char(v));
  return out;
}

struct Engine : ::testing::Test {
  Engine() {
    HalvCore::logLevel = 0;
    kv = std::make_shared<Korvel>();
    kv->serialNumber = "S1";
    kv->commPeriod = 2;
    kv->commControlState = Korvel::kStateFirmware;
    theApp()->connectedKorvels.append(kv);
    theApp()->setSelectedKV(kv);
  }
  ~Engine() override {
    delete LoadSoftwareWindow::existing();
    theApp()->setSelectedKV(nullptr);
    theApp()->connectedKorvels.clear();
    theApp()->KVDetectionEnable();
    PF::state = PF::kIdle;
    PF::programSerialNumber.clear();
    PF::programScript.clear();
    PF::programLength = -1;
    PF::softwareFile.clear();
    PF::hexCode.clear();
  }
  // A parsed script, as a good file leaves it.
  void script(const QStringList& lines) {
    PF::programScript.clear();
    for (const QString& line : lines) {
      PF::ProgramStep step;
      step.stringToStep(line);
      PF::programScript.append(step);
    }
    PF::programLength = PF::programScript.size() - 1;
    PF::softwareFile = "/x/update.msf";
  }
  void start(const QStringList& lines) {
    script(lines);
    PF::StartProgram();
  }
  QList<QByteArray> takeQueue() {
    QList<QByteArray> q = kv->messageQueue;
    kv->messageQueue.clear();
    return q;
  }

  FakeClock clock;
  kboottest::KbootFixture kboot;
  LogCapture log;
  std::shared_ptr<Korvel> kv;
};

TEST_F(Engine, NoStartWithoutAnAcceptedScript) {
  PF::StartProgram();
  EXPECT_EQ(PF::state, PF::kIdle);
  EXPECT_TRUE(log.contains("_ERR: ProgramFirmware.StartProgram(): no software file has been accepted."));
  script({"endscript"});
  PF::programLength = 0;
  PF::StartProgram();
  EXPECT_EQ(PF::state, PF::kIdle);
}

TEST_F(Engine, KernelEntrySkipsGokernelAndShortensTheFollowingPause) {
  struct Case {
    QStringList script;
    bool inKernel;
    qint64 state;
    QList<QByteArray> queued;
    QString secondArgument;
  };
  const Case cases[] = {
      {{"gokernel", "pause 30", "endscript"}, false, PF::kKernelWait, {bytes({86})}, "5"},
      {{"gokernel", "pause 30", "endscript"}, true, PF::kKernelReady, {}, "5"},
      {{"erase", "pause 30", "endscript"}, false, PF::kKernelWait, {bytes({86})}, "30"},
  };
  for (const Case& c : cases) {
    kv->inKernel = c.inKernel;
    start(c.script);
    PF::Manager(kv);  // 1: no co-processor
    PF::Manager(kv);  // 2: kernel entry
    EXPECT_EQ(PF::state, c.state);
    EXPECT_EQ(takeQueue(), c.queued);
    EXPECT_EQ(PF::programScript[1].argument, c.secondArgument);
  }
  kv->hasVantor = true;
  kv->inKernel = false;
  start({"gokernel", "endscript"});
  PF::state = PF::kEnterKernel;
  PF::Manager(kv);
  EXPECT_EQ(takeQueue(), QList<QByteArray>{bytes({128, 16})});
}

// The device under update identified itself again, in its own firmware or in
// its loader, at each point of the script where it may have been lost.
// Where the engine counts on the loader (from the kernel entry up to the
// reset) a device back in its own firmware is sent to its kernel again and
// the code goes again from the erase (or, without one, the hexdump), every
// record from the first; elsewhere the engine goes on as it did.
TEST_F(Engine, ADeviceBackInItsOwnFirmwareWhereTheLoaderIsCountedOnGoesToItsKernelAndTheCodeAgain) {
  const QStringList withErase{"gokernel", "pause 5", "erase", "pause 1", "hexdump",
                              "reset",    "pause 2", "endscript"};
  const QStringList withoutErase{"gokernel", "pause 5", "hexdump", "reset", "endscript"};
  struct Case {
    QStringList script;
    qint64 state;
    qint64 index;
    bool inKernel;  // where the device came back
    qint64 stateAfter;
    qint64 indexAfter;
    qint64 hexIndexAfter;  // before: 7
  };
  const Case cases[] = {
      // Back in its own firmware where the loader is counted on.
      {withErase, PF::kKernelWait, 1, false, PF::kEnterKernel, 1, 0},
      {withErase, PF::kKernelReady, 1, false, PF::kEnterKernel, 1, 0},
      {withErase, PF::kPause, 1, false, PF::kEnterKernel, 1, 0},
      {withErase, PF::kEraseWait, 2, false, PF::kEnterKernel, 2, 0},
      {withErase, PF::kPause, 3, false, PF::kEnterKernel, 2, 0},
      {withErase, PF::kExecuteStep, 4, false, PF::kEnterKernel, 2, 0},
      {withErase, PF::kSendRecord, 4, false, PF::kEnterKernel, 2, 0},
      {withErase, PF::kRecordAckWait, 4, false, PF::kEnterKernel, 2, 0},
      {withErase, PF::kExecuteStep, 5, false, PF::kEnterKernel, 2, 0},
      {withoutErase, PF::kRecordAckWait, 2, false, PF::kEnterKernel, 2, 0},
      // Back in its own firmware where it is expected there: as before.
      {withErase, PF::kResetPause, 5, false, PF::kResetPause, 5, 7},
      {withErase, PF::kResetWait, 5, false, PF::kExecuteStep, 6, 7},
      {withErase, PF::kPause, 6, false, PF::kPause, 6, 7},
      {withErase, PF::kExecuteStep, 7, false, PF::kExecuteStep, 7, 7},
      {withErase, PF::kVantorUpdateKBootWait, 0, false, PF::kVantorUpdateEnterKBoot, 0, 7},
      {withErase, PF::kVantorUpdateBootWait, 0, false, PF::kEnterKernel, 0, 7},
      // Back in its loader: the lost request goes again, or the wait goes on.
      {withErase, PF::kKernelWait, 1, true, PF::kKernelReady, 1, 7},
      {withErase, PF::kEraseWait, 2, true, PF::kExecuteStep, 2, 7},
      {withErase, PF::kRecordAckWait, 4, true, PF::kSendRecord, 4, 7},
      {withErase, PF::kPause, 3, true, PF::kPause, 3, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " at step " << c.index
                                    << (c.inKernel ? ", back in its loader" : ", back in its own firmware"));
    script(c.script);
    PF::state = c.state;
    PF::programIndex = c.index;
    PF::hexIndex = 7;
    kv->inKernel = c.inKernel;
    PF::TargetReacquired(kv);
    EXPECT_EQ(PF::state, c.stateAfter);
    EXPECT_EQ(PF::programIndex, c.indexAfter);
    EXPECT_EQ(PF::hexIndex, c.hexIndexAfter);
  }

  // Sent to its kernel again, the script at the erase; once back in its
  // loader the erase goes first.
  script(withErase);
  PF::state = PF::kRecordAckWait;
  PF::programIndex = 4;
  kv->inKernel = false;
  PF::TargetReacquired(kv);
  PF::Manager(kv);
  EXPECT_EQ(takeQueue(), QList<QByteArray>{bytes({86})});
  EXPECT_EQ(PF::state, PF::kKernelWait);
  EXPECT_EQ(PF::programIndex, 2);
  kv->inKernel = true;
  PF::TargetReacquired(kv);
  PF::Manager(kv);  // ready in the kernel
  PF::Manager(kv);
  EXPECT_EQ(takeQueue(), QList<QByteArray>{bytes({92})});
  EXPECT_EQ(PF::state, PF::kEraseWait);

  // A script that begins with two gokernel steps: the first stands for the
  // kernel entry; a second entry, the script under way, skips nothing more.
  kv->inKernel = false;
  start({"gokernel", "gokernel", "pause 30", "erase", "endscript"});
  PF::Manager(kv);  // no co-processor
  PF::Manager(kv);  // kernel entry
  EXPECT_EQ(PF::programIndex, 1);
  takeQueue();
  PF::TargetReacquired(kv);
  PF::Manager(kv);
  EXPECT_EQ(takeQueue(), QList<QByteArray>{bytes({86})});
  EXPECT_EQ(PF::programIndex, 1);
  EXPECT_EQ(PF::programScript[2].argument, "30");
}

TEST_F(Engine, APauseEndsOnTheSystemTicksOfTheClockSeam) {
  struct Case {
    QString argument;
    qint64 ticks;
  };
  const Case cases[] = {{"2.5", 150}, {"abc", 0}, {"", 0}, {"1s", 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument.toStdString());
    start({"erase", c.argument.isEmpty() ? QString("pause") : "pause " + c.argument, "endscript"});
    PF::state = PF::kExecuteStep;
    PF::programIndex = 1;
    PF::Manager(kv);
    ASSERT_EQ(PF::state, PF::kPause);
    const qint64 begun = SystemTicks();
    while (PF::state == PF::kPause && SystemTicks() - begun < 1000) {
      clock.advance(2);
      PF::Manager(kv);
    }
    EXPECT_EQ(PF::state, PF::kExecuteStep);
    EXPECT_GE(SystemTicks() - begun, c.ticks);
    EXPECT_LE(SystemTicks() - begun, c.ticks + 1);
    EXPECT_EQ(PF::programIndex, 2);
  }
}

// A pause longer than 64-bit ticks can count waits for good; a negative one,
// or a word that is no number, ends on the next step.
TEST_F(Engine, APauseBeyondSixtyFourBitTicksWaitsAndANegativeOneEndsAtOnce) {
  constexpr qint64 kNever = std::numeric_limits<qint64>::max();
  struct Case {
    QString argument;
    bool waits;
  };
  const Case cases[] = {
      {"1e300", true},   {"99999999999999999999", true},   {"1e400", true},      {"153722867280912931", true},
      {"-1e300", false}, {"-99999999999999999999", false}, {"-1e400", false},    {"-0.5", false},
      {"nan", false},    {"NaN", false},                   {"inf", false},       {"-inf", false},
      {"infinity", false}, {"1e-400", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument.toStdString());
    start({"erase", "pause " + c.argument, "endscript"});
    PF::state = PF::kExecuteStep;
    PF::programIndex = 1;
    PF::Manager(kv);
    ASSERT_EQ(PF::state, PF::kPause);
    EXPECT_GE(PF::pauseUntilTicks, PF::pauseStartTicks);
    if (c.waits) {
      EXPECT_EQ(PF::pauseUntilTicks, kNever);
    }
    clock.advance(2);
    PF::Manager(kv);
    if (!c.waits) {
      EXPECT_EQ(PF::state, PF::kExecuteStep);
      EXPECT_EQ(PF::programIndex, 2);
      continue;
    }
    // A thousand years on, and through many progress refreshes, still waiting.
    for (int i = 0; i < 20; ++i) {
      clock.advance(qint64(1000) * 3600 * 24 * 365 * 50);
      PF::Manager(kv);
    }
    EXPECT_EQ(PF::state, PF::kPause);
    EXPECT_EQ(PF::programIndex, 1);
  }
}

TEST_F(Engine, PauseProgressIsRefreshedEveryTenCycleCounts) {
  struct Case {
    qint64 period;
    int callsPerRefresh;
  };
  for (const Case& c : {Case{4, 5}, Case{2, 5}, Case{1, 10}}) {
    kv->commPeriod = c.period;
    auto w = LoadSoftwareWindow::instance();
    int refreshes = 0;
    QObject::connect(w->Progress, &QProgressBar::valueChanged, [&] { ++refreshes; });
    start({"erase", "pause 100", "endscript"});
    PF::state = PF::kExecuteStep;
    PF::programIndex = 1;
    PF::Manager(kv);
    for (int i = 0; i < c.callsPerRefresh * 3; ++i) {
      clock.advance(1000);
      PF::Manager(kv);
    }
    EXPECT_EQ(refreshes, 3) << c.period;
    delete w;
  }
}

TEST_F(Engine, AcknowledgementsActOnlyInTheirOwnState) {
  struct Case {
    const char* name;
    std::function<void()> ack;
    qint64 waiting;
    qint64 after;
  };
  const Case cases[] = {
      {"erase", [&] { PF::EraseAckReceived(kv); }, PF::kEraseWait, PF::kExecuteStep},
      {"record", [&] { PF::SRecAckReceived(kv, 0); }, PF::kRecordAckWait, PF::kSendRecord},
      {"end of file", [&] { PF::SRecAckReceived(kv, 255); }, PF::kRecordAckWait, PF::kExecuteStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script({"erase", "hexdump", "endscript"});
    PF::hexCode = {"S1", "S9"};
    PF::hexLength = 1;
    for (qint64 other : {PF::kIdle, PF::kExecuteStep, PF::kPause, PF::kResetWait}) {
      PF::state = other;
      PF::programIndex = 0;
      PF::hexIndex = 1;
      c.ack();
      EXPECT_EQ(PF::state, other);
      EXPECT_EQ(PF::programIndex, 0);
      EXPECT_EQ(PF::hexIndex, 1);
    }
    PF::state = c.waiting;
    c.ack();
    EXPECT_EQ(PF::state, c.after);
  }
  EXPECT_TRUE(log.contains("_ERR: ProgramFirmware.SRecAckReceived(): ignored in state 6"));
  // A go-to-kernel acknowledgement outside the kernel wait leaves the device open.
  PF::state = PF::kExecuteStep;
  kv->commEnabled = true;
  PF::GoKernelAckReceived(kv);
  PF::GoKBootAckReceived(kv);
  EXPECT_TRUE(kv->commEnabled);
  EXPECT_TRUE(theApp()->connectedKorvels.contains(kv));
}

TEST_F(Engine, RecordsGoOneAtATimeAndNeverPastTheList) {
  script({"hexdump", "endscript"});
  PF::hexCode = {"S00600004844521B", "S9030000FC"};
  PF::hexLength = 1;
  PF::hexIndex = 0;
  PF::state = PF::kSendRecord;
  auto w = LoadSoftwareWindow::instance();
  PF::Manager(kv);
  EXPECT_EQ(takeQueue(), QList<QByteArray>{"T" + QByteArray("S00600004844521B") + QByteArray(1, '\0')});
  EXPECT_EQ(PF::state, PF::kRecordAckWait);
  PF::Manager(kv);  // waits for the acknowledgement
  EXPECT_TRUE(takeQueue().isEmpty());
  PF::SRecAckReceived(kv, 0);
  PF::Manager(kv);
  EXPECT_EQ(takeQueue().value(0).size(), 12);
  // The device accepts the last record with 0 instead of 255: nothing is left.
  PF::SRecAckReceived(kv, 0);
  PF::Manager(kv);
  EXPECT_TRUE(takeQueue().isEmpty());
  EXPECT_EQ(PF::state, PF::kIdle);
  EXPECT_EQ(w->StatusTextStatic->text(), "Failed");
}

TEST_F(Engine, UnknownCommandEndsTheUpdateAndCancelStaysTheWayOut) {
  auto w = LoadSoftwareWindow::instance();
  start({"format", "endscript"});
  PF::state = PF::kExecuteStep;
  PF::Manager(kv);
  EXPECT_EQ(PF::state, PF::kIdle);
  EXPECT_TRUE(w->LogText().endsWith("Error, unknown command \"format\"."));
  EXPECT_TRUE(log.contains("_ERR: ProgramFirmware.Manager(): Unknown command \"format\"."));
  EXPECT_EQ(w->ExitButton->text(), "Cancel");
  EXPECT_FALSE(w->ExitButton->isDefault());
}

TEST_F(Engine, AbortReturnsToIdleAndForgetsTheDevice) {
  LoadSoftwareWindow::instance();
  PF::programSerialNumber = "S1";
  PF::state = PF::kRecordAckWait;
  PF::Cancel();
  EXPECT_EQ(PF::state, PF::kIdle);
  EXPECT_TRUE(PF::programSerialNumber.isEmpty());
  EXPECT_FALSE(LoadSoftwareWindow::existing());
  EXPECT_TRUE(theApp()->detectionEnabled());
}

// A box whose event loop would run link steps: the engine must have moved on
// before it, and a step inside it must return at once.
class ReenteringDialogs : public ScriptedDialogs {
 public:
  QString messageBox(const QString& t, const QString& text, const QStringList& b, int d, Icon i,
                     const QString& e) override {
    if (inside) inside();
    return ScriptedDialogs::messageBox(t, text, b, d, i, e);
  }
  std::function<void()> inside;
};

TEST_F(Engine, NoStepRunsInsideABoxAndTheResetWaitIsSetBeforeIt) {
  auto d = std::make_unique<ReenteringDialogs>();
  ReenteringDialogs* dialogs = d.get();
  Dialogs::setInstance(std::move(d));
  qint64 stateInBox = -1;
  dialogs->inside = [&] {
    stateInBox = PF::state;
    PF::Manager(kv);
  };
  script({"reset", "endscript"});
  PF::state = PF::kResetPause;
  PF::pauseStartTicks = SystemTicks();
  PF::pauseUntilTicks = PF::pauseStartTicks;
  PF::Manager(kv);
  EXPECT_EQ(stateInBox, PF::kResetWait);
  EXPECT_EQ(PF::state, PF::kResetWait);
  EXPECT_EQ(dialogs->records.size(), 1u);
}

TEST_F(Engine, ReportsNeverOpenTheWindow) {
  PF::Log("line");
  PF::SetStatus("status");
  PF::SetProgress("");
  PF::UpdateProgress(50);
  EXPECT_FALSE(LoadSoftwareWindow::existing());
  // A stray acknowledgement outside an update clears the progress text; no window opens.
  auto other = std::make_shared<Korvel>();
  other->commControlState = Korvel::kStateRefresh;
  QByteArray ack = bytes({4, 85, 0});
  ack.append(char(Korvel::CalculateChecksum(ack + '\0')));
  other->ParseIncoming(85, ack);
  EXPECT_FALSE(LoadSoftwareWindow::existing());
}

TEST_F(Engine, TheWindowsLogBarAndButtons) {
  LoadSoftwareWindow* w = LoadSoftwareWindow::instance();
  EXPECT_EQ(w->StatusTextStatic->text(), "Select a firmware file to begin.");
  EXPECT_TRUE(w->ProgressTextStatic->text().isEmpty());
  PF::Log("first");
  PF::Log("");
  PF::Log("third");
  EXPECT_EQ(w->LogText(), "first\r\rthird");
  PF::UpdateProgress(-1);
  EXPECT_EQ(w->Progress->maximum(), 0);
  PF::UpdateProgress(40);
  EXPECT_EQ(w->Progress->maximum(), 100);
  EXPECT_EQ(w->Progress->value(), 40);
  EXPECT_TRUE(w->ExitButton->isDefault());
  EXPECT_FALSE(w->LoadSoftwareButton->isEnabled());
  // Return and Escape press Cancel before the start; after it only Escape does.
  w->ShowRunning();
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_TRUE(LoadSoftwareWindow::existing());
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_FALSE(LoadSoftwareWindow::existing());
}

// The window opens with the exit button in focus and never enters the Window
// menu; each way out presses the exit button once, whose engine call closes
// the window for good.
TEST_F(Engine, EveryWayOutPressesExitOnceAndClosesTheWindowForGood) {
  QMenu windowMenu;
  WindowMenuManager::Init(&windowMenu);
  struct Way {
    const char* name;
    void (*leave)(LoadSoftwareWindow*);
  };
  const Way ways[] = {
      {"Cancel", [](LoadSoftwareWindow* w) { w->ExitButton->click(); }},
      {"Return", [](LoadSoftwareWindow* w) { QTest::keyClick(w, Qt::Key_Return); }},
      {"Escape", [](LoadSoftwareWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"closed by the window system", [](LoadSoftwareWindow* w) { w->close(); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    QPointer<LoadSoftwareWindow> w = LoadSoftwareWindow::instance();
    windowtest::activate(w);
    EXPECT_FALSE(WindowMenuManager::HasMenuItem(w));
    EXPECT_EQ(QApplication::focusWidget(), w->ExitButton);
    int presses = 0;
    QObject::connect(w->ExitButton, &QPushButton::clicked, [&presses] { ++presses; });
    PF::programSerialNumber = "S1";
    way.leave(w);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(PF::programSerialNumber.isEmpty());
    EXPECT_FALSE(LoadSoftwareWindow::existing());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
  }
  QApplication::setActiveWindow(nullptr);
  WindowMenuManager::Init(nullptr);
}

TEST_F(Engine, StartShowsTheDeviceAndCautionsWithoutCoProcessor) {
  kv->commControlState = Korvel::kStateRefresh;
  kv->name = "Studio";
  kv->modelNumber = "X1";
  kv->hwVersion = "B";
  kv->swVersion = "2.1";
  kv->kernelFast = "FS";
  PF::InitUpgrade(kv);  // the caution box: its default is the cancel button
  EXPECT_EQ(kv->commControlState, Korvel::kStateRefresh);
  EXPECT_FALSE(LoadSoftwareWindow::existing());
  kboot.dialogs->addAnswer("Continue");
  PF::InitUpgrade(kv);
  LoadSoftwareWindow* w = LoadSoftwareWindow::existing();
  ASSERT_TRUE(w);
  EXPECT_EQ(kv->commControlState, Korvel::kStateFirmware);
  EXPECT_EQ(PF::programSerialNumber, "S1");
  EXPECT_EQ(w->windowTitle(), "Update Software for Studio");
  EXPECT_EQ(w->SerialNumberField->text(), "S1");
  EXPECT_EQ(w->HWVersionField->text(), "B");
  EXPECT_TRUE(w->StatusTextStatic->text().isEmpty());
  ASSERT_EQ(kboot.dialogs->records.size(), 2u);
  EXPECT_TRUE(kboot.dialogs->records[0].title.isEmpty());
  EXPECT_EQ(kboot.dialogs->records[0].text, "Caution");
  EXPECT_EQ(kboot.dialogs->records[0].explanation,
            "If your computer has USB 3.0 (or higher), updating this Korvel (X1, S1) may fail, leaving it "
            "inoperable.\n\nA USB Enhancement Upgrade is available to address this issue. Please contact Ostrand "
            "support for details.");
  EXPECT_EQ(kboot.dialogs->records[0].buttons, (QStringList{"Continue", "Cancel", "More Information\u2026"}));
  EXPECT_EQ(kboot.dialogs->records[0].answer, "Cancel");
}

TEST_F(Engine, ADeviceThatCannotBeUpdatedIsRefused) {
  kv->commControlState = Korvel::kStateRefresh;
  kv->modelNumber = "X1";
  PF::InitUpgrade(kv);
  EXPECT_EQ(kv->commControlState, Korvel::kStateRefresh);
  EXPECT_FALSE(LoadSoftwareWindow::existing());
  EXPECT_TRUE(log.contains("_ERR: Korvel is not in Kernel!"));
  ASSERT_EQ(kboot.dialogs->records.size(), 1u);
  EXPECT_TRUE(kboot.dialogs->records[0].title.isEmpty());
  EXPECT_EQ(kboot.dialogs->records[0].text, "Unable to Update Firmware");
  EXPECT_EQ(kboot.dialogs->records[0].explanation, "Sorry, this Korvel (X1, S1) cannot be updated on macOS.");
}

}  // namespace
