// Each failure ends its process, so every case runs as a death test: the
// child process fails, shows (and here answers) its report and ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <cstdio>
#include <thread>

#include "ReportWindowDriver.h"
#include "core/HalvCore.h"
#include "crash_report/BugReporter.h"
#include "platform/CrashHandOver.h"

// Kept out of line and exported, so the stack of its throw names it.
[[gnu::noinline]] void GiveUpInWorker() { throw std::logic_error("worker gave up"); }

namespace {
using ::testing::ExitedWithCode;

// A fault that takes its default action would leave a core file behind.
void noCoreFiles() {
  // Zero for both the soft and the hard limit. The call is made inside the death statement, so
  // only the child process loses its core files and the test program keeps its own limit.
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}
using ::testing::KilledBySignal;

// What the report window showed, for the death test's look at stderr.
void tellAndCancel(BugReporter& window) {
  // The brackets mark where each text begins and ends, so a pattern can check the blank in front
  // of a class name and can tell a whole reason from a part of one.
  std::fprintf(stderr, "shown reason=[%s] send=[%s]\n", qPrintable(window.Reason->text()),
               qPrintable(window.SendButton->text()));
  window.CancelButton_Action();
}

// The report-only program stands in as a probe that keeps the record.
class HandOverDeathTest : public ::testing::Test {
 protected:
  // The path is fixed before the death statement runs, so a forked child inherits the very path
  // the parent reads afterwards. A getpid() called in the child would give another number and so
  // another file.
  void SetUp() override {
    record = QDir(QDir::tempPath()).filePath(QStringLiteral("korvel-record-%1.txt").arg(getpid()));
    // A file left by an earlier process with the same number would otherwise pass for the record
    // of a hand-over that wrote nothing.
    QFile::remove(record);
  }
  void TearDown() override { QFile::remove(record); }
  void armWithProbe() {
    // The probe is a process of its own and learns its output file from the environment it
    // inherits. It decodes the value with fromLocal8Bit(), so it has to be encoded with
    // toLocal8Bit() here.
    qputenv("KORVEL_TEST_RECORD_OUT", record.toLocal8Bit());
    CrashHandOver::setReportProgram(QStringLiteral(KORVEL_TEST_RECORD_PROBE));
    BugReporter::init();
  }
  // Runs in the parent, after the child has ended. A missing file gives an empty string, so a
  // hand-over that left no record fails the text checks that follow.
  QString recorded() const {
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QString record;
};

// The throw comes from a timer that fires inside exec(), so it leaves an event handler and not the
// test's own code. The driver is made first, because its filter has to be in place before the
// window is shown.
TEST(CaptureDeathTest, ExceptionOfAnEventHandlerShowsItsClassThenEndsWithOne) {
  EXPECT_EXIT(
      {
        BugReporter::init();
        ReportWindowDriver driver(tellAndCancel);
        QTimer::singleShot(0, qApp, [] { throw std::runtime_error("handler failed"); });
        QCoreApplication::exec();
      },
      ExitedWithCode(1),
      // The class name and the message go to the log first; the reason line
      // has a blank in front of the class name.
      "std::runtime_error\n.*handler failed\n.*shown reason=\\[ std::runtime_error\\]");
}

// The worker reports two exceptions while the main thread is held in join(), so neither can be
// shown before both have been handed in. The report then appears from exec() and carries the
// second one.
TEST(CaptureDeathTest, ExceptionOfAnotherThreadIsReportedOnTheMainThread) {
  EXPECT_EXIT(
      {
        BugReporter::init();
        ReportWindowDriver driver(tellAndCancel);
        bool handedOn = false;
        std::thread worker([&] {
          try {
            throw std::runtime_error("first");
          } catch (const std::exception& error) {
            // The exception object is gone once its catch block ends, long before the report is
            // shown. Whatever the report needs from it has to be taken during this call.
            BugReporter::UnhandledException(&error);
          }
          try {
            throw std::out_of_range("second");
          } catch (const std::exception& error) {
            handedOn = BugReporter::UnhandledException(&error);
          }
        });
        worker.join();
        // The thread's call came back at once; one slot: only the later exception is reported.
        std::fprintf(stderr, "handed on=%d\n", int(handedOn));
        QCoreApplication::exec();
      },
      ExitedWithCode(1), "handed on=1\n.*std::out_of_range\n.*second\n.*shown reason=\\[ std::out_of_range\\]");
}

// The worker object lives in the thread, so the queued call runs in that thread's event loop and
// its exception leaves a handler there. The process is expected to end inside exec(): the thread
// is not stopped here, and destroying a QThread that still runs is fatal.
TEST(CaptureDeathTest, ExceptionsOfAQtThreadReachTheReporterThroughTheDispatch) {
  EXPECT_EXIT(
      {
        BugReporter::init();
        ReportWindowDriver driver(tellAndCancel);
        QThread thread;
        QObject worker;
        worker.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(&worker, [] { throw std::runtime_error("thread handler failed"); },
                                  Qt::QueuedConnection);
        QCoreApplication::exec();
      },
      ExitedWithCode(1), "thread handler failed\n.*shown reason=\\[ std::runtime_error\\]");
}

// The signal is raised before exec() is entered, so this also covers a signal that arrives while
// no event loop is running yet.
TEST(CaptureDeathTest, SigtermShowsItsReasonThenEndsWithOne) {
  EXPECT_EXIT(
      {
        BugReporter::init();
        ReportWindowDriver driver(tellAndCancel);
        raise(SIGTERM);
        QCoreApplication::exec();
      },
      ExitedWithCode(1), "shown reason=\\[Signal 15 on Linux\\]");
}

// Neither driver action answers the window, so the first report is still open when the second
// signal comes. The child then has to die by that signal, where an answered report ends with code
// 1.
TEST(CaptureDeathTest, ASecondSignalWhileTheReportIsShownTakesItsDefaultAction) {
  EXPECT_EXIT(
      {
        BugReporter::init();
        ReportWindowDriver driver([](BugReporter&) { raise(SIGTERM); });
        raise(SIGTERM);
        QCoreApplication::exec();
      },
      KilledBySignal(SIGTERM), "");
  // The first signal differs from the second here, so the log shows that the later one, 11, is
  // named before the note about the open report. SIGSEGV dumps core by default and SIGTERM does
  // not, hence noCoreFiles() in this half only.
  EXPECT_EXIT(
      {
        BugReporter::init();
        noCoreFiles();
        ReportWindowDriver driver([](BugReporter&) { raise(SIGSEGV); });
        raise(SIGALRM);
        QCoreApplication::exec();
      },
      KilledBySignal(SIGSEGV), "Signal 11 on Linux\nA crash report was already open");
}

// The action only queues the second throw and leaves the window open, so it happens in the
// window's modal loop while the first report is up. Unlike a second signal, it ends the process
// with code 1.
TEST(CaptureDeathTest, ASecondExceptionWhileTheReportIsShownEndsWithOne) {
  EXPECT_EXIT(
      {
        BugReporter::init();
        ReportWindowDriver driver(
            [](BugReporter& window) { QTimer::singleShot(0, qApp, [] { throw std::runtime_error("again"); }); });
        QTimer::singleShot(0, qApp, [] { throw std::runtime_error("first"); });
        QCoreApplication::exec();
      },
      ExitedWithCode(1), "again\n.*A crash report was already open");
}

TEST_F(HandOverDeathTest, AFaultOnTheMainThreadIsHandedToAReportProcess) {
  // Logged in the parent, before the death statement: the child starts with a copy of the log, and
  // the line has to turn up in its record with level 4 written as CRIT.
  HalvCore::Log(4, QStringLiteral("before the fault"));
  EXPECT_EXIT(
      {
        armWithProbe();
        raise(SIGSEGV);
      },
      ExitedWithCode(1), "Signal 11 on Linux");
  // The record is read as soon as the child has ended, so the child must not end before the probe
  // has written the file. Each entry is a line with a name, a tab and a value; the leading line
  // break in the patterns below ties a name to the start of its line.
  const QString text = recorded();
  EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("kind\tsignal\nnumber\t11\nreason\tSignal 11 on Linux\n"));
  EXPECT_TRUE(text.contains(QStringLiteral("\nframe\t")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nlog\tCRIT: before the fault\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nobjects\t")));
}

// pthread_kill() on pthread_self() makes sure the signal is taken by the new thread and not by the
// main one, which is free to serve its event loop meanwhile.
TEST_F(HandOverDeathTest, AFaultOnAnotherThreadIsHandedOverThroughTheMainThread) {
  EXPECT_EXIT(
      {
        armWithProbe();
        std::thread faulty([] { pthread_kill(pthread_self(), SIGBUS); });
        faulty.detach();
        QCoreApplication::exec();
      },
      ExitedWithCode(1), "Signal 7 on Linux");
  EXPECT_TRUE(recorded().contains(QStringLiteral("reason\tSignal 7 on Linux\n")));
}

// With the main thread blocked in join(), a hand-over that waited without limit for the event loop
// would hang this test.
TEST_F(HandOverDeathTest, AFaultOnAnotherThreadWhileTheMainThreadIsStuckIsHandedOverByThatThread) {
  EXPECT_EXIT(
      {
        armWithProbe();
        std::thread faulty([] { pthread_kill(pthread_self(), SIGFPE); });
        faulty.join();  // never returns: the main thread stays away from its loop
      },
      ExitedWithCode(1), "Signal 8 on Linux");
  EXPECT_TRUE(recorded().contains(QStringLiteral("reason\tSignal 8 on Linux\n")));
}

// An exception that leaves the function of a std::thread ends in std::terminate(), so the record
// has the kind terminate and the fixed reason, while the class and the message go to stderr. The
// frames must still hold the throwing function, so the stack has to be taken before it is unwound.
TEST_F(HandOverDeathTest, AnUncaughtExceptionIsHandedOverWithTheStackOfItsThrow) {
  EXPECT_EXIT(
      {
        armWithProbe();
        std::thread worker([] { GiveUpInWorker(); });
        worker.detach();
        QCoreApplication::exec();
      },
      ExitedWithCode(1), "std::logic_error: worker gave up\nC\\+\\+ exception");
  const QString text = recorded();
  EXPECT_TRUE(text.contains(QStringLiteral("kind\tterminate\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("reason\tC++ exception\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("GiveUpInWorker"))) << text.toStdString();
}

// No record is checked, as there is no program to write one. What counts is that the failed start
// neither hangs the child nor changes its exit code, and that the reason is still logged.
TEST_F(HandOverDeathTest, AReportProgramThatCannotStartStillEndsTheProgramWithOne) {
  EXPECT_EXIT(
      {
        BugReporter::init();
        CrashHandOver::setReportProgram(QStringLiteral("/nonexistent/korvel-control"));
        raise(SIGILL);
      },
      ExitedWithCode(1), "Signal 4 on Linux");
}

}  // namespace
