/*
 * Turns std::terminate into a logged crash that is handed over with a stack, and raises the event
 * when such a stack is delivered. Constructing a handler installs the terminate function for the
 * whole process.
 */
#include "GlobalExceptionHandler.h"

#include <exception>
#include <string>
#include <vector>
#include <typeinfo>
#include <cxxabi.h>
#include <unistd.h>

#include "Backtrace.h"
#include "CrashHandOver.h"
#include "ThrowSite.h"

namespace {
GlobalExceptionHandler* handler = nullptr;

// What was thrown, for the log: its class and, for a std::exception, its message.
std::string describeCurrent() {
  std::string text;
  if (const std::type_info* type = abi::__cxa_current_exception_type())
    text = Backtrace::demangle(type->name()).toStdString();
  try {
    // Rethrowing into a typed catch gives access to what(); an exception of another kind keeps
    // just its class name.
    if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::exception& error) {
    text += std::string(": ") + error.what();
  } catch (...) {
  }
  return text;
}

[[noreturn]] void onTerminate() {
  if (!CrashHandOver::beginReport()) {
    CrashHandOver::logFromSignal(GlobalExceptionHandler::kReason);
    CrashHandOver::logFromSignal("A crash report was already open; the program ends.");
    _exit(1);
  }
  const std::string what = describeCurrent();
  if (!what.empty()) CrashHandOver::logFromSignal(what.c_str());
  std::vector<void*> frames = ThrowSite::framesOf(nullptr);
  // Terminate can also be called with no exception in flight; the throw stack is then set aside
  // and the present one captured instead.
  if (frames.empty() || !abi::__cxa_current_exception_type()) {
    frames.resize(Backtrace::kMaxFrames);
    frames.resize(size_t(Backtrace::capture(frames.data(), Backtrace::kMaxFrames, 0)));
  }
  CrashHandOver::fatal("terminate", 0, GlobalExceptionHandler::kReason, frames.data(), int(frames.size()));
}
}  // namespace

GlobalExceptionHandler::GlobalExceptionHandler() {
  handler = this;
  std::set_terminate(&onTerminate);
}

GlobalExceptionHandler::~GlobalExceptionHandler() {
  if (handler == this) handler = nullptr;
}

void GlobalExceptionHandler::deliver(const QStringList& stack) {
  // Stored before the event, so GotException can read it through stackAtException().
  noted = stack;
  GotException();
}
