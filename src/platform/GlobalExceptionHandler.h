#pragma once
#include <QStringList>

// C++ exceptions that nothing catches: std::terminate ends here instead of
// in abort(). Like a fault signal, an uncaught exception leaves the program
// unfit to go on, so the failure is handed to a fresh process of the program
// (CrashHandOver::fatal) and GotException runs there, through deliver().
// The stack is the one where the exception was thrown when that is known.
class GlobalExceptionHandler {
 public:
  // The reason a report gives for an uncaught exception.
  static constexpr char kReason[] = "C++ exception";

  GlobalExceptionHandler();
  virtual ~GlobalExceptionHandler();
  GlobalExceptionHandler(const GlobalExceptionHandler&) = delete;
  GlobalExceptionHandler& operator=(const GlobalExceptionHandler&) = delete;

  // Raises the event for an exception of another process (the report
  // process's side of a hand-over), with that process's stack.
  void deliver(const QStringList& stack);
  const QStringList& stackAtException() const { return noted; }

 protected:
  virtual void GotException() = 0;

 private:
  QStringList noted;
};
