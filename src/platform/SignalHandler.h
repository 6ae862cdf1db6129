#pragma once
#include <QStringList>

// POSIX signals turned into one event, Signal(number), caught by name (the
// numbers differ between systems). Where the event runs depends on the
// signal:
// - SIGTERM and SIGALRM come from outside while the program is sound: the
//   handler only notes the stack and passes the number to the main loop
//   (CrashHandOver's self-pipe), where Signal runs.
// - The faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT) leave the
//   process unfit to run its event loop: the handler hands the failure to a
//   fresh process of the program (CrashHandOver::fatal), and Signal runs
//   there, through deliver().
// A signal that arrives while a report is already built or shown takes its
// default action at once. One object handles every signal of the process.
class SignalHandler {
 public:
  SignalHandler();
  virtual ~SignalHandler();
  SignalHandler(const SignalHandler&) = delete;
  SignalHandler& operator=(const SignalHandler&) = delete;

  // From now on the signal raises Signal instead of its default action.
  // False when the system refuses (SIGKILL, SIGSTOP). The stack is always
  // noted, whatever collectStackTrace says.
  bool SetEventHandler(int signal, bool collectStackTrace = false);
  // Gives the signal its default action back.
  bool SetDefaultHandler(int signal);

  // Raises the event for a signal that arrived in another process (the
  // report process's side of a hand-over), with that process's stack.
  void deliver(int signal, const QStringList& stack);
  // The stack of the thread that got the signal, at its arrival, innermost
  // frame first.
  const QStringList& stackAtSignal() const { return noted; }

  // Runs on the main loop for an asynchronous signal that the handler
  // posted (give it to CrashHandOver::prepare).
  static void deliverPosted(int signal);

  // "Signal 11 on Linux": how a signal names itself in a report and a log line.
  static QString reasonText(int signal);

 protected:
  virtual void Signal(int signal) = 0;

 private:
  QStringList noted;
};
