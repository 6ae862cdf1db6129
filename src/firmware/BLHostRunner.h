#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// Runs the bootloader tool and waits between its runs. The real form starts
// the tool as a child process (never through a shell) and waits in a local
// event loop that repaints windows but takes no user input, so nothing can
// start a second run meanwhile; a tick that arrives then returns at once, so
// the device links stand still as they would under a blocking run. Tests
// install a form that records the runs and the pauses.
class BLHostRunner {
 public:
  // The tool's own limit on one run.
  static constexpr int kDefaultTimeoutMs = 60000;
  // Exit codes of a run that never got as far as the tool, in the shell's
  // convention, and of a run ended at its time-out.
  static constexpr int kExitNotExecutable = 126;
  static constexpr int kExitNotFound = 127;
  static constexpr int kExitTimedOut = -1;

  struct Result {
    int exitCode = 0;
    // Standard output and error together, in the order the tool wrote them.
    QByteArray output;
    // Why the tool did not run to its own end (not found, not executable,
    // ended at the time-out); empty when it did.
    QString failure;
  };

  virtual ~BLHostRunner() = default;
  virtual Result run(const QString& program, const QStringList& arguments, int timeoutMs) = 0;
  virtual void pause(int milliseconds) = 0;

  static BLHostRunner& instance();
  static void setInstance(std::unique_ptr<BLHostRunner> runner);

  // The time-out of one run: 60000 ms, or KORVEL_BLHOST_TIMEOUT_MS when set
  // (end-to-end runs shorten it), or what a test set.
  static int timeoutMs();
  static void setTimeoutMs(int milliseconds);
};

class ProcessBLHostRunner : public BLHostRunner {
 public:
  Result run(const QString& program, const QStringList& arguments, int timeoutMs) override;
  void pause(int milliseconds) override;
};
