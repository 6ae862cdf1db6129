/*
 * Drives the bootloader module and its window with no real tool, device or waiting. KbootFixture
 * installs a RecordingRunner and scripted dialogs; a test sets answers by command word, calls the
 * module, then checks the recorded runs and pauses, the console text and the log. The tests go
 * from building commands, through running one, to the automatic and manual sequences and the
 * window's own behaviour. Window, module texts, runner, dialogs and the application's device list
 * are shared by the whole process, so one fixture must end before the next begins.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "KbootTestSupport.h"
#include "app/App.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "core/HalvCore.h"
#include "core/WindowMenuManager.h"
#include "device/link/Korvel.h"
#include "support/LogCapture.h"
#include "windows/WindowsTestSupport.h"

using kboottest::KbootFixture;
using kboottest::RecordingRunner;

namespace {
// These two leading arguments fix the positions used below: index 2 is the command word, which
// RecordingRunner looks up, index 3 the image path or memory address, and index 4 the data to
// write.
const QStringList kUsb = {"-u", "0x15a2,0x0073"};

struct CommandCase {
  const char* name;
  kbootModule::BLHostCommand command;
  QStringList arguments;
};

// Arguments are compared as a list, so the split is checked as well as the text. Texts are sent as
// hex bytes with a closing zero byte: "abc" becomes 61 62 63 00, and an empty text still sends 00.
TEST(KbootCommands, ArgumentsAndEchoTextPerStep) {
  const CommandCase cases[] = {
      {"check", kbootModule::CheckCommand(), kUsb + QStringList{"get-property", "1"}},
      {"erase", kbootModule::EraseCommand(), kUsb + QStringList{"flash-erase-all-unsecure"}},
      {"image", kbootModule::ImageCommand("/img/v.s19"), kUsb + QStringList{"flash-image", "/img/v.s19"}},
      {"serial abc", kbootModule::SerialNumberCommand("abc"),
       kUsb + QStringList{"write-memory", "0x0001FF00", "{{61626300}}"}},
      {"empty hw", kbootModule::HWVersionCommand(""), kUsb + QStringList{"write-memory", "0x0001FF10", "{{00}}"}},
      {"reset", kbootModule::ResetCommand(), kUsb + QStringList{"reset"}},
  };
  for (const CommandCase& c : cases) {
    EXPECT_EQ(c.command.arguments, c.arguments) << c.name;
    if (QString(c.name) != "image") {
      EXPECT_EQ(c.command.commandText, c.arguments.join(' ')) << c.name;
    }
  }
}

TEST(KbootCommands, ImagePathIsOneUnchangedArgumentAndQuotedOnlyInTheEcho) {
  const QString path = "/tmp/my \"odd\" image.s19";
  const kbootModule::BLHostCommand c = kbootModule::ImageCommand(path);
  EXPECT_EQ(c.arguments.value(3), path);
  EXPECT_EQ(c.arguments.size(), 4);
  // Quotes inside the path are not escaped in the echo, so that text is for reading and cannot be
  // split back into the arguments.
  EXPECT_EQ(c.commandText, "-u 0x15a2,0x0073 flash-image \"" + path + "\"");
}

TEST(KbootCommands, ARelativePathBecomesAbsoluteSoItIsNeverAnOption) {
  const kbootModule::BLHostCommand c = kbootModule::ImageCommand("-h");
  EXPECT_TRUE(c.arguments.value(3).startsWith('/')) << c.arguments.value(3).toStdString();
  EXPECT_TRUE(c.arguments.value(3).endsWith("/-h"));
}

// The colon is part of the match, so "Error code 3" counts as success. So does empty output, which
// is why a failing exit code has to be turned into this text before the test is made.
TEST(KbootCommands, FailureTestFindsErrorCodeInAnyCase) {
  const std::pair<QString, bool> cases[] = {
      {"Error code: 3", true},        {"error code: -1", true}, {"ERROR CODE:", true},
      {"done; eRrOr CoDe: 7\n", true}, {"", false},              {"Error code 3", false},
      {"Response status = 0", false},
  };
  for (const auto& [result, failed] : cases) EXPECT_EQ(kbootModule::ResultFailed(result), failed) << result.toStdString();
}

// With exit code 0 the tool's output is the result unchanged, even when empty. With another code
// the output is dropped: 3 with "something went wrong" gives just "Error code: 3", in the form
// that ResultFailed finds.
TEST(KbootRun, ResultIsTheOutputOrTheExitCode) {
  struct Case {
    BLHostRunner::Result run;
    QString result;
  };
  const Case cases[] = {
      {{0, "Response status = 0\n", {}}, "Response status = 0\n"},
      {{0, "", {}}, ""},
      {{3, "something went wrong\n", {}}, "Error code: 3"},
      {{-1, "", {}}, "Error code: -1"},
  };
  for (const Case& c : cases) {
    KbootFixture f;
    f.runner->answers["reset"] = c.run;
    kbootWindow* window = f.window();
    EXPECT_EQ(kbootModule::performBLHostCommand(kbootModule::ResetCommand()), c.result);
    EXPECT_EQ(window->ConsoleText->toPlainText(),
              "> " + kbootModule::ToolPath() + " -u 0x15a2,0x0073 reset\n" + c.result);
    ASSERT_EQ(f.runner->runs.size(), 1u);
    EXPECT_EQ(f.runner->runs[0].program, kbootModule::ToolPath());
  }
}

TEST(KbootRun, AToolThatCannotStartSaysSoInTheConsoleBesideTheErrorCode) {
  KbootFixture f;
  // The third field is the runner's reason why the start failed. It goes into the console
  // sentence, while the returned result stays the plain code, here kExitNotFound as 127.
  f.runner->answers["reset"] = {BLHostRunner::kExitNotFound, {}, "no such file: /x/blhost"};
  kbootWindow* window = f.window();
  LogCapture log;
  EXPECT_EQ(kbootModule::performBLHostCommand(kbootModule::ResetCommand()), "Error code: 127");
  const QString console = window->ConsoleText->toPlainText();
  EXPECT_TRUE(console.contains("The KBOOT tool no such file: /x/blhost. Put NXP's blhost tool, executable, into "))
      << console.toStdString();
  EXPECT_TRUE(console.endsWith("\nError code: 127"));
}

// There is one pause before the erase and one after each of the five runs, 3350 ms together. The
// runner just records them in the same list as the runs, so their order is checked without
// waiting.
TEST(KbootAutomatic, SuccessRunsFiveStepsWithTheirPausesAndLogsNothing) {
  KbootFixture f;
  LogCapture log;
  HalvCore::logLevel = 0;
  EXPECT_TRUE(kbootModule::programModule("/tmp/vantor-update.s19", "abc", ""));
  EXPECT_EQ(f.runner->events,
            (QStringList{"pause 100", "run flash-erase-all-unsecure", "pause 500", "run flash-image", "pause 500",
                         "run write-memory", "pause 250", "run write-memory", "pause 1000", "run reset",
                         "pause 1000"}));
  EXPECT_EQ(f.runner->runs[1].arguments.value(3), "/tmp/vantor-update.s19");
  EXPECT_EQ(f.runner->runs[2].arguments.value(4), "{{61626300}}");
  EXPECT_EQ(f.runner->runs[3].arguments.value(4), "{{00}}");
  EXPECT_TRUE(log.lines.filter("failed").isEmpty());
}

// The expected run count includes the failing step: the erase comes first, so 1; the image second,
// so 2; the reset follows both memory writes, so 5. Nothing runs after the failure.
TEST(KbootAutomatic, AFailedStepLogsOnceAndStopsTheSequence) {
  struct Case {
    QString command;
    int failingRun;  // index among the writes of that command word
    qsizetype runs;
    QString line;
  };
  const Case cases[] = {
      {"flash-erase-all-unsecure", 0, 1, "_ERR: flash-erase-all-unsecure failed: Error code: 1"},
      {"flash-image", 0, 2, "_ERR: flash-image failed: Error code: 1"},
      {"reset", 0, 5, "_ERR: reset failed: Error code: 1"},
  };
  for (const Case& c : cases) {
    KbootFixture f;
    f.runner->answers[c.command] = {1, "lost\n", {}};
    LogCapture log;
    EXPECT_FALSE(kbootModule::programModule("/i.s19", "S", "H")) << c.command.toStdString();
    EXPECT_EQ(qsizetype(f.runner->runs.size()), c.runs) << c.command.toStdString();
    EXPECT_EQ(log.lines.filter("failed").size(), 1);
    EXPECT_TRUE(log.contains(c.line)) << log.lines.join('\n').toStdString();
  }
}

// Exit code 0 is not enough for success, as the output is searched too. The log line names the
// value and its address, because two steps share the word write-memory; here the first one already
// stops the sequence.
TEST(KbootAutomatic, OutputWithErrorCodeFailsTheStep) {
  KbootFixture f;
  f.runner->answers["write-memory"] = {0, "error code: 10004\n", {}};
  LogCapture log;
  EXPECT_FALSE(kbootModule::programModule("/i.s19", "S", "H"));
  EXPECT_TRUE(log.contains("_ERR: write-memory serialNumber @ 0x0001FF00 failed: error code: 10004\n"));
  EXPECT_EQ(f.runner->commands(), (QStringList{"flash-erase-all-unsecure", "flash-image", "write-memory"}));
}

TEST(KbootAutomatic, EchoesIntoAHiddenWindowAndIntoNoneWithoutOne) {
  {
    // This fixture must be gone before the next is made: its destructor removes the installed
    // runner and dialogs, and would otherwise remove those of the next one.
    KbootFixture f;
    EXPECT_TRUE(kbootModule::programModule("/i.s19", "S", "H"));
    EXPECT_EQ(kbootModule::kbootWin.data(), nullptr);
  }
  KbootFixture f;
  kbootWindow* window = f.window();
  ASSERT_FALSE(window->isVisible());
  EXPECT_TRUE(kbootModule::programModule("/i.s19", "S", "H"));
  EXPECT_EQ(window->ConsoleText->toPlainText().count("> "), 5);
}

TEST(KbootManual, SuccessShowsEachStatusAndEndsWithDone) {
  KbootFixture f;
  kbootWindow* window = f.window();
  QStringList statuses;
  // onRun fires inside run(), so it catches the status as it stands when a command starts. The
  // label is not changed between the second memory write and the reset, hence the third
  // "Serializing" in the expected list.
  f.runner->onRun = [&] { statuses.append(window->StatusLabel->text()); };
  kbootModule::localFilePath = "/img/a.s19";
  kbootModule::serialNumber = "abc";
  kbootModule::hwVersion = "B";
  kbootModule::mfgProgramModule();
  EXPECT_EQ(statuses, (QStringList{"Erasing", "Writing Image", "Serializing", "Serializing", "Serializing"}));
  EXPECT_EQ(f.runner->pauses, (std::vector<int>{100, 250, 250, 250, 250, 250, 1000, 1000}));
  EXPECT_EQ(window->StatusLabel->text(), "Programming Complete");
  // isHidden() reads the button's own flag. isVisible() would be false here whatever the button
  // does, because the window itself is not shown.
  EXPECT_FALSE(window->DoneButton->isHidden());
  EXPECT_EQ(window->DoneButton->text(), "Done");
  EXPECT_EQ(f.runner->runs[1].arguments.value(3), "/img/a.s19");
  EXPECT_EQ(f.runner->runs[2].arguments.value(4), "{{61626300}}");
  EXPECT_EQ(f.runner->runs[3].arguments.value(4), "{{4200}}");
}

TEST(KbootManual, AFailedStepBeepsAndShowsItsTexts) {
  struct Case {
    QString command;
    QString status;
    QString consoleTail;
  };
  const Case cases[] = {
      {"flash-erase-all-unsecure", "Failed to Erase!", "Error code: 2Failed to Erase!"},
      {"flash-image", "Failed to Write Image", "Error code: 2\nFailed to Write Image!"},
      {"write-memory", "Failed to Serialize", "Error code: 2\nFailed to Serialize"},
      {"reset", "Failed to Reset", "Error code: 2\nFailed to reset!"},
  };
  for (const Case& c : cases) {
    KbootFixture f;
    kbootWindow* window = f.window();
    f.runner->answers[c.command] = {2, {}, {}};
    kbootModule::mfgProgramModule();
    EXPECT_EQ(window->StatusLabel->text(), c.status);
    EXPECT_TRUE(window->ConsoleText->toPlainText().endsWith(c.consoleTail)) << c.command.toStdString();
    EXPECT_EQ(window->DoneButton->text(), "Failed!");
    EXPECT_FALSE(window->DoneButton->isHidden());
    ASSERT_FALSE(f.dialogs->records.empty());
    EXPECT_EQ(f.dialogs->records.back().kind, "beep");
  }
}

// Adds the application's device list to the fixture. That list outlives a test, so it is emptied
// here. The destructor's body runs before f is destroyed, so this happens while the test's runner
// and dialogs are still installed.
struct KbootRegistry : ::testing::Test {
  ~KbootRegistry() override { theApp()->connectedKorvels.clear(); }
  std::shared_ptr<Korvel> add(bool kboot) {
    auto kv = std::make_shared<Korvel>();
    kv->kboot = kboot;
    theApp()->connectedKorvels.append(kv);
    return kv;
  }
  KbootFixture f;
};

TEST_F(KbootRegistry, DeviceCheckCountsBootloaderDevicesInTheWholeRegistry) {
  add(false);
  const auto boot = add(true);
  add(false);
  // The device passed in is not a bootloader device, yet the check passes, because the list holds
  // exactly one. The list decides, not the argument.
  EXPECT_TRUE(kbootModule::deviceCheck(add(false)));
  add(true);
  EXPECT_FALSE(kbootModule::deviceCheck(boot));
  theApp()->connectedKorvels.clear();
  EXPECT_FALSE(kbootModule::deviceCheck(boot));
  EXPECT_EQ(f.messages(),
            (QStringList{"Error: Cannot program KBOOT device, more than one KBOOT device is connected.",
                         "Error: No KBOOT device connected."}));
}

TEST_F(KbootRegistry, ManualStartWithTwoBootloaderDevicesKeepsTheNewWindowHidden) {
  const auto boot = add(true);
  add(true);
  kbootModule::manualStart(boot);
  ASSERT_TRUE(kbootModule::kbootWin);
  EXPECT_FALSE(kbootModule::kbootWin->isVisible());
  EXPECT_EQ(kbootModule::kbootWin->StatusLabel->text(), "Starting");
}

TEST_F(KbootRegistry, ManualStartShowsAFreshWindowModallyUntilItIsClosed) {
  const auto boot = add(true);
  kbootModule::serialNumber = "kept";
  bool sawModal = false;
  // manualStart does not return until the window closes, so this is queued beforehand and runs
  // inside the window's event loop. It has to close the window whatever it saw, or the test would
  // hang; the findings therefore go into sawModal and are checked afterwards.
  QTimer::singleShot(0, [&] {
    kbootWindow* w = kbootModule::kbootWin;
    sawModal = w->isVisible() && w->isModal() && w->StatusLabel->text() == "Manual" &&
               w->SerialNumberField->text().isEmpty();
    w->close();
  });
  kbootModule::manualStart(boot);
  EXPECT_TRUE(sawModal);
  ASSERT_TRUE(kbootModule::kbootWin);
  EXPECT_FALSE(kbootModule::kbootWin->isVisible());
  // The module's texts outlive the window; a new window's fields start empty.
  EXPECT_EQ(kbootModule::serialNumber, "kept");
}

TEST_F(KbootRegistry, ReturnClosesOnlyOnceTheDoneButtonShows) {
  kbootWindow* w = f.window();
  w->show();
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_TRUE(w->isVisible());
  kbootModule::mfgProgramModule();
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(KbootRegistry, FieldsCopyIntoTheModuleAndClearEmptiesTheConsole) {
  kbootWindow* w = f.window();
  w->SerialNumberField->setText("SN1");
  w->HWVersionField->setText("HW2");
  w->FileURLField->setText("https://example.invalid/i.s19");
  w->FilePathField->setText("/p.s19");
  EXPECT_EQ(kbootModule::serialNumber, "SN1");
  EXPECT_EQ(kbootModule::hwVersion, "HW2");
  EXPECT_EQ(kbootModule::fileURL, "https://example.invalid/i.s19");
  EXPECT_EQ(kbootModule::localFilePath, "/p.s19");
  // Without the clear this text would stand first in the console, so the startsWith("> ") check
  // below shows that it is gone.
  w->Log2Console("old");
  w->ClearBtn->click();
  w->CheckKBOOT->click();
  EXPECT_TRUE(w->ConsoleText->toPlainText().startsWith("> "));
  EXPECT_EQ(f.runner->commands(), QStringList{"get-property"});
}

TEST_F(KbootRegistry, ChoosingAFileShowsItsPathAndACancelChangesNothing) {
  QTemporaryDir dir;
  const QString image = dir.filePath("image.s19");
  QFile(image).open(QIODevice::WriteOnly);
  kbootWindow* w = f.window();
  f.dialogs->addAnswer(image);
  w->FileSelect->click();
  EXPECT_EQ(w->FilePathField->text(), image);
  EXPECT_EQ(kbootModule::localFilePath, image);
  f.dialogs->addAnswer(dir.filePath("gone.s19"));
  w->FileSelect->click();
  w->FileSelect->click();  // cancelled: no answer left
  EXPECT_EQ(kbootModule::localFilePath, image);
}

TEST_F(KbootRegistry, ClosingHidesAndLeavesTheWindowMenu) {
  QMenu windowMenu;
  WindowMenuManager::Init(&windowMenu);
  kbootWindow* w = f.window();
  EXPECT_TRUE(WindowMenuManager::HasMenuItem(w));
  w->show();
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(WindowMenuManager::HasMenuItem(w));
  EXPECT_EQ(kbootModule::kbootWin.data(), w);
  // Deletes the window while the menu still exists. Left to the fixture, the window would go after
  // windowMenu, a local that is destroyed first. The fixture's own reset then deletes a null
  // pointer, which does nothing.
  KbootFixture::reset();
  WindowMenuManager::Init(nullptr);
}

// Close Window reaches the window while it is in front and only hides it;
// while the program quits a close goes through and the module keeps the window.
TEST_F(KbootRegistry, CloseWindowHidesTheFrontWindowAndAtQuitACloseGoesThrough) {
  QMenu windowMenu;
  WindowMenuManager::Init(&windowMenu);
  MainMenu::instance();
  kbootWindow* w = f.window();
  windowtest::activate(w);
  EXPECT_TRUE(WindowMenuManager::HasMenuItem(w));
  EXPECT_TRUE(MainMenu::Dispatch(QStringLiteral("CloseWindow")));
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(WindowMenuManager::HasMenuItem(w));

  // The application's main window is put aside and restored before the block ends; otherwise the
  // application would keep a pointer to quitting after its destruction.
  MainWindow* running = theApp()->mainWin;
  {
    MainWindow quitting;
    quitting.appQuitting = true;
    theApp()->mainWin = &quitting;
    w->show();
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->isVisible());
    theApp()->mainWin = running;
  }
  EXPECT_EQ(kbootModule::kbootWin.data(), w);
  KbootFixture::reset();
  QApplication::setActiveWindow(nullptr);
  WindowMenuManager::Init(nullptr);
}

TEST_F(KbootRegistry, TheStatusAndDoneFontsAreSetInPixelsAsTheLayoutIs) {
  kbootWindow* w = f.window();
  const struct {
    const char* name;
    QFont font;
    int pixels;
  } fonts[] = {{"status", w->StatusLabel->font(), 40}, {"done", w->DoneButton->font(), 20}};
  for (const auto& c : fonts) {
    // pixelSize() gives -1 for a font set in points, so a change to points fails here. Points
    // scale with the screen's resolution while the layout's pixel rectangles do not, and the text
    // could outgrow its box.
    EXPECT_EQ(c.font.pixelSize(), c.pixels) << c.name;
    EXPECT_TRUE(c.font.bold()) << c.name;
  }
}

TEST_F(KbootRegistry, ResizingKeepsAnchoredEdges) {
  kbootWindow* w = f.window();
  // Shown before the resize, because Qt holds back the resize event of a hidden widget until it is
  // shown.
  w->show();
  w->resize(kbootWindow::kWidth + 100, kbootWindow::kHeight + 50);
  EXPECT_EQ(w->ConsoleText->geometry(), QRect(20, 20, 860, 438));
  EXPECT_EQ(w->ProgramBtn->geometry(), QRect(737, 582, 143, 20));
  EXPECT_EQ(w->CheckKBOOT->geometry(), QRect(20, 582, 143, 20));
  EXPECT_EQ(w->FilePathField->geometry(), QRect(132, 544, 634, 22));
  EXPECT_EQ(w->StatusLabel->geometry(), QRect(20, 627, 860, 64));
  EXPECT_EQ(w->DoneButton->geometry(), QRect(655, 585, 132, 64));
}

}  // namespace
