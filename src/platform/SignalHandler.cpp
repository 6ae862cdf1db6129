#include "SignalHandler.h"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include "Backtrace.h"
#include "CrashHandOver.h"

namespace {
constexpr char kReasonStart[] = "Signal ";
constexpr char kReasonEnd[] = " on Linux";
constexpr size_t kAltStackBytes = 64 * 1024;

SignalHandler* handler = nullptr;

// The stack noted by the handler of an asynchronous signal, for the main loop.
void* asyncFrames[Backtrace::kMaxFrames];
int asyncFrameCount = 0;

bool isFault(int signal) {
  return signal != SIGTERM && signal != SIGALRM;
}

// "Signal <n> on Linux" without allocating.
void formatReason(int signal, char* text, size_t size) {
  char digits[12];
  int n = 0;
  unsigned value = unsigned(signal);
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  size_t used = 0;
  auto add = [&](char c) {
    if (used + 1 < size) text[used++] = c;
  };
  for (const char* p = kReasonStart; *p; ++p) add(*p);
  while (n > 0) add(digits[--n]);
  for (const char* p = kReasonEnd; *p; ++p) add(*p);
  text[used] = '\0';
}

void takeDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
}

extern "C" void catchSignal(int signal, siginfo_t*, void*) {
  const int savedErrno = errno;
  char reason[64];
  formatReason(signal, reason, sizeof reason);
  if (!CrashHandOver::beginReport()) {
    CrashHandOver::logFromSignal(reason);
    CrashHandOver::logFromSignal("A crash report was already open; the program ends.");
    takeDefaultAction(signal);
    errno = savedErrno;
    return;
  }
  void* frames[Backtrace::kMaxFrames];
  // Leaves out this handler and the kernel's return trampoline.
  const int count = Backtrace::capture(frames, Backtrace::kMaxFrames, 2);
  if (!isFault(signal)) {
    std::memcpy(asyncFrames, frames, sizeof(void*) * size_t(count));
    asyncFrameCount = count;
    if (CrashHandOver::postSignal(signal)) {
      errno = savedErrno;
      return;
    }
  }
  CrashHandOver::fatal("signal", signal, reason, frames, count);
}

void installAltStack() {
  // A stack overflow leaves no stack for the handler; this one is kept for it.
  static bool installed = false;
  if (installed) return;
  static char* memory = new char[kAltStackBytes];
  stack_t alt{};
  alt.ss_sp = memory;
  alt.ss_size = kAltStackBytes;
  installed = sigaltstack(&alt, nullptr) == 0;
}
}  // namespace

SignalHandler::SignalHandler() { handler = this; }

SignalHandler::~SignalHandler() {
  if (handler == this) handler = nullptr;
}

bool SignalHandler::SetEventHandler(int signal, bool) {
  installAltStack();
  struct sigaction action {};
  action.sa_sigaction = &catchSignal;
  // NODEFER: a second arrival while the first is handled reaches the handler,
  // which then gives it its default action instead of waiting behind it.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  return sigaction(signal, &action, nullptr) == 0;
}

bool SignalHandler::SetDefaultHandler(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  return sigaction(signal, &action, nullptr) == 0;
}

void SignalHandler::deliver(int signal, const QStringList& stack) {
  noted = stack;
  Signal(signal);
}

QString SignalHandler::reasonText(int signal) {
  char reason[64];
  formatReason(signal, reason, sizeof reason);
  return QString::fromLatin1(reason);
}

void SignalHandler::deliverPosted(int signal) {
  if (!handler) return;
  handler->deliver(signal, Backtrace::symbolise(asyncFrames, asyncFrameCount));
}
