// Crash capture: the catchers, the hand-over of a thread's exception to the
// main thread, the report for each kind of failure, the report-only mode and
// the end of the program.
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "BugReporter.h"
#include "BugReporterConfiguration.h"
#include "CrashCatchers.h"
#include "app/App.h"
#include "platform/CrashHandOver.h"
#include "platform/Dialogs.h"
#include "platform/SystemLog.h"

std::unique_ptr<char[]> BugReporter::buf;
std::optional<ReportedException> BugReporter::DelayedException;
quint64 BugReporter::delayedTimer = 0;
std::unique_ptr<MyGlobalExceptionHandlerMBS> BugReporter::MyGlobalExceptionHandler;
std::unique_ptr<MySignalHandlerMBS> BugReporter::MySignalHandler;

namespace {
constexpr char kLogIdent[] = "Korvel Control";
constexpr char kAlreadyReporting[] = "A crash report was already open; the program ends.";

// The signals asked for, by name, in this order.
constexpr int kCaughtSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGFPE, SIGKILL, SIGBUS, SIGSEGV, SIGTERM, SIGALRM};

// Guards the hand-over slot and the reserve, which other threads touch too.
std::mutex& handOverMutex() {
  static std::mutex m;
  return m;
}
quint64 handOversMade = 0;

std::optional<HandedOverState>& handedOver() {
  static std::optional<HandedOverState> state;
  return state;
}

void dropReserve() {
  std::lock_guard lock(handOverMutex());
  BugReporter::buf.reset();
}

// Builds and shows a report; whatever fails on the way, the reason is in the
// system log and the program ends with exit status 1.
template <typename Report>
[[noreturn]] void reportAndEnd(const QString& reason, Report report) {
  try {
    report();
  } catch (const std::exception& error) {
    BugReporter::log(reason);
    BugReporter::log(QStringLiteral("BugReporter: the report could not be shown: ") +
                     QString::fromLocal8Bit(error.what()));
  } catch (...) {
    BugReporter::log(reason);
    BugReporter::log(QStringLiteral("BugReporter: the report could not be shown."));
  }
  BugReporter::ExitMBS(1);
}

}  // namespace

HandedOverState BugReporter::StateFromRecord(const CrashHandOver::Record& record) {
  const QChar cr(13);
  HandedOverState state;
  state.pid = record.pid;
  for (const auto& [tag, value] : record.fields) {
    if (tag == QLatin1String("runtime-ms"))
      state.runTimeSeconds = value.toLongLong() / 1000.0;
    else if (tag == QLatin1String("objects"))
      state.objectCount = value.toLongLong();
    else if (tag == QLatin1String("device"))
      state.kvList += value + cr;
    else if (tag == QLatin1String("log"))
      state.recentLog += cr + value;
  }
  return state;
}

const std::optional<HandedOverState>& BugReporter::handedOverState() { return handedOver(); }

void BugReporter::init() {
  {
    std::lock_guard lock(handOverMutex());
    // Left untouched: the block counts against the address-space limit and
    // the commit charge, where allocations fail, and is given back when
    // memory runs out; filling it held a megabyte of resident pages from the
    // start and cost 256 page faults before the window.
    buf.reset(new char[kReserveBytes]);
  }
  CrashHandOver::prepare(&WriteProgramState, &SignalHandler::deliverPosted, QString::fromLatin1(kLogIdent));
  if (!MySignalHandler) MySignalHandler = std::make_unique<MySignalHandlerMBS>();
  // SIGKILL is always refused; the others are still asked for.
  for (int signal : kCaughtSignals) MySignalHandler->SetEventHandler(signal, false);
  MyGlobalExceptionHandler = std::make_unique<MyGlobalExceptionHandlerMBS>();
}

bool BugReporter::UnhandledException(const std::exception* error) {
  return UnhandledException(ReportedException::current(error));
}

bool BugReporter::UnhandledException(const ReportedException& error) {
  dropReserve();
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() != app->thread()) {
    quint64 number = 0;
    {
      std::lock_guard lock(handOverMutex());
      // One slot: a later exception replaces an earlier one still waiting.
      DelayedException = error;
      number = delayedTimer = ++handOversMade;
    }
    QTimer::singleShot(0, app, [number] { UnhandledExceptionTimerAction(number); });
    return true;
  }

  const QString name = GetExceptionName(error);
  if (!CrashHandOver::beginReport()) {
    log(name);
    log(error.message);
    log(QString::fromLatin1(kAlreadyReporting));
    ExitMBS(1);
  }
  log(name);
  log(error.message);
  reportAndEnd(name, [&] {
    BugReporter window;
    window.ReasonText = name;
    window.SetClassificationBugReport();
    window.Reason->setText(BugReporterConfiguration::kReasonException() + QLatin1Char(' ') + name);
    window.SetDetails(&error);
    window.CheckSending();
    window.exec();
  });
}

void BugReporter::UnhandledExceptionTimerAction(quint64 handOver) {
  std::optional<ReportedException> error;
  {
    std::lock_guard lock(handOverMutex());
    // A hand-over replaced by a later one is dropped without a report.
    if (handOver != delayedTimer || !DelayedException) return;
    delayedTimer = 0;
    error = DelayedException;
  }
  UnhandledException(*error);
  std::lock_guard lock(handOverMutex());
  DelayedException.reset();
}

void BugReporter::ShowExceptionReporter(const QString& reason, const QStringList& lines) {
  BugReporter window;
  dropReserve();
  std::optional<ReportedException> placeholder;
  if (lines.isEmpty()) {
    // Without a native stack, an exception made here carries the stack of
    // this place instead.
    try {
      throw std::runtime_error("Dummy Exception to get stack trace.");
    } catch (const std::exception& error) {
      placeholder = ReportedException::current(&error);
    }
  }
  window.BackTraceLines = lines;
  window.SetClassificationBugReport();
  window.ReasonText = reason;
  window.Reason->setText(BugReporterConfiguration::kReasonException() + reason);
  window.SetDetails(placeholder ? &*placeholder : nullptr);
  window.CheckSending();
  window.exec();
}

void BugReporter::ExitMBS(int code) {
  // Framepicker and the discovery scans stop as on any other ending.
  if (!handedOver()) {
    if (App* app = theApp()) {
      try {
        app->Event_CancelClose();
      } catch (...) {
      }
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // The program's objects are not taken down: after a failure their
  // destructors are one more chance to fail.
  std::_Exit(code);
}

bool BugReporter::IsReportOnlyLaunch(int argc, char** argv) {
  return CrashHandOver::isReportOnlyLaunch(argc, argv, nullptr);
}

int BugReporter::ReportOnlyMain(int argc, char** argv) {
  int fd = -1;
  if (!CrashHandOver::isReportOnlyLaunch(argc, argv, &fd)) return 1;
  // The failed process waits for this one; its record is read before anything
  // else can go wrong.
  const QByteArray bytes = CrashHandOver::readRecordBytes(fd);
  ::close(fd);
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  SystemLog::open(QString::fromLatin1(kLogIdent));
  Dialogs::installFromEnvironment();
  QStringList problems;
  const std::optional<CrashHandOver::Record> record = CrashHandOver::parseRecord(bytes, &problems);
  for (const QString& problem : problems) log(QStringLiteral("BugReporter.ReportOnlyMain(): record: ") + problem);
  if (!record) return 1;
  handedOver() = StateFromRecord(*record);
  // Any failure of this process from here on ends it.
  CrashHandOver::beginReport();
  if (record->kind == QLatin1String("signal") && record->number > 0) {
    MySignalHandler = std::make_unique<MySignalHandlerMBS>();
    reportAndEnd(record->reason, [&] { MySignalHandler->deliver(record->number, record->frames); });
  }
  if (record->kind == QLatin1String("terminate")) {
    MyGlobalExceptionHandler = std::make_unique<MyGlobalExceptionHandlerMBS>();
    reportAndEnd(record->reason, [&] { MyGlobalExceptionHandler->deliver(record->frames); });
  }
  reportAndEnd(record->reason, [&] { ShowExceptionReporter(record->reason, record->frames); });
}
