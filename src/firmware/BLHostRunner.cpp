/*
 * Starts an external program and waits for it in a local event loop, turning every way the wait
 * can end into one Result. The installed runner is held in a single owning slot that instance()
 * fills on demand and setInstance() replaces. A run checks the path first, then starts the process
 * and a one-shot timer together, and sorts out the outcome once the loop has ended.
 */
#include "BLHostRunner.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <optional>

namespace {
// An empty slot is a valid state: after setInstance(nullptr) the next instance() builds a process
// runner again. Replacing the runner destroys the old one, so references from an earlier
// instance() call end there.
std::unique_ptr<BLHostRunner>& current() {
  static std::unique_ptr<BLHostRunner> runner;
  return runner;
}
std::optional<int> timeoutOverride;

// A missing or non-executable tool is told apart before the start, so the
// user reads which of the two it is rather than a bare start failure.
std::optional<BLHostRunner::Result> unstartable(const QString& program) {
  const QFileInfo tool(program);
  if (!tool.exists())
    return BLHostRunner::Result{BLHostRunner::kExitNotFound, {}, QStringLiteral("no such file: ") + program};
  if (!tool.isFile() || !tool.isExecutable())
    return BLHostRunner::Result{BLHostRunner::kExitNotExecutable, {},
                                QStringLiteral("not an executable file: ") + program};
  return std::nullopt;
}
}  // namespace

BLHostRunner& BLHostRunner::instance() {
  if (!current()) current() = std::make_unique<ProcessBLHostRunner>();
  return *current();
}

void BLHostRunner::setInstance(std::unique_ptr<BLHostRunner> runner) { current() = std::move(runner); }

int BLHostRunner::timeoutMs() {
  // A value set in code wins over the environment. A variable that is no number, zero or negative
  // falls back to the default, so "abc" and "-5" both give 60000.
  if (timeoutOverride) return *timeoutOverride;
  bool ok = false;
  const int fromEnvironment = qEnvironmentVariableIntValue("KORVEL_BLHOST_TIMEOUT_MS", &ok);
  return ok && fromEnvironment > 0 ? fromEnvironment : kDefaultTimeoutMs;
}

void BLHostRunner::setTimeoutMs(int milliseconds) {
  if (milliseconds > 0)
    timeoutOverride = milliseconds;
  else
    timeoutOverride.reset();
}

BLHostRunner::Result ProcessBLHostRunner::run(const QString& program, const QStringList& arguments, int timeoutMs) {
  if (auto refused = unstartable(program)) return *refused;

  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setProgram(program);
  process.setArguments(arguments);

  QEventLoop loop;
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  // The kill does not leave the loop itself; the finished signal that follows it does.
  QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    process.kill();
  });
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // A failed start sends no finished signal, so the loop must be left here. A crash is followed by
  // finished and needs nothing.
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });

  process.start(QIODevice::ReadOnly);
  limit.start(timeoutMs);
  // A start that fails at once has already reported itself.
  if (process.state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  limit.stop();

  if (process.error() == QProcess::FailedToStart)
    return {kExitNotExecutable, {}, QStringLiteral("could not be started: ") + process.errorString()};
  if (timedOut) {
    process.waitForFinished();
    return {kExitTimedOut, {}, QStringLiteral("ended after %1 ms without finishing").arg(timeoutMs)};
  }
  const QByteArray output = process.readAll();
  // Shares its exit code with the time-out, so only the failure text tells the two apart; here the
  // output is kept.
  if (process.exitStatus() == QProcess::CrashExit)
    return {kExitTimedOut, output, QStringLiteral("ended by a signal")};
  return {process.exitCode(), output, QString()};
}

void ProcessBLHostRunner::pause(int milliseconds) {
  if (milliseconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
