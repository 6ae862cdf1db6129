#include "InstallerOpener.h"

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

extern char** environ;

namespace InstallerOpener {
namespace {
Opener& replacement() {
  static Opener opener;
  return opener;
}

// Runs done on a later turn of the event loop, so that a caller never sees
// its result before Open has returned.
void report(const Done& done, int code) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [done, code] { done(code); }, Qt::QueuedConnection);
}

PidfdOpen& pidfdReplacement() {
  static PidfdOpen open;
  return open;
}

int pidfdOpen(pid_t child) {
  if (pidfdReplacement()) return pidfdReplacement()(child);
  return int(::syscall(SYS_pidfd_open, child, 0));
}

// Without a pidfd, the opener's end is looked for this often.
constexpr int kExitPollMs = 20;

int statusOf(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? info.si_status : kSignalledStatusBase + info.si_status;
}

// Reaps the child if it has ended, with what it came to in code; false
// while it runs. An error of waitid itself is reported as the code.
bool reaped(pid_t child, int& code) {
  siginfo_t info{};
  if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG) == 0 && info.si_pid == 0) return false;
  code = info.si_pid == child ? statusOf(info) : errno;
  return true;
}

// A pidfd becomes readable when the child ends, so the event loop learns of
// it like any socket, with no polling and no signal handler.
void awaitExitByPidfd(int pidfd, pid_t child, const Done& done) {
  auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pidfd, child, done] {
    int code = 0;
    if (!reaped(child, code)) return;
    notifier->setEnabled(false);
    ::close(pidfd);
    notifier->deleteLater();
    done(code);
  });
}

// Where the kernel has no pidfd_open (before 5.3) or a sandbox forbids it,
// the child is asked after on a short timer instead; the opener runs on
// undisturbed either way.
void awaitExitByPolling(pid_t child, const Done& done) {
  auto* timer = new QTimer;
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, child, done] {
    int code = 0;
    if (!reaped(child, code)) return;
    timer->stop();
    timer->deleteLater();
    done(code);
  });
  timer->start(kExitPollMs);
}

void awaitExit(pid_t child, const Done& done) {
  const int pidfd = pidfdOpen(child);
  if (pidfd >= 0) awaitExitByPidfd(pidfd, child, done);
  else awaitExitByPolling(child, done);
}

void openWithDesktop(const QString& path, const Done& done) {
  const QByteArray file = QFile::encodeName(path);
  char program[] = "xdg-open";
  char* const argv[] = {program, const_cast<char*>(file.constData()), nullptr};
  pid_t child = 0;
  // The path is one argument of its own; no shell ever reads it.
  const int error = posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
  if (error != 0) {
    report(done, error);
    return;
  }
  awaitExit(child, done);
}
}  // namespace

void Open(const QString& path, Done done) {
  if (replacement()) {
    replacement()(path, std::move(done));
    return;
  }
  openWithDesktop(path, done);
}

void setOpener(Opener opener) { replacement() = std::move(opener); }

void setPidfdOpen(PidfdOpen open) { pidfdReplacement() = std::move(open); }
}  // namespace InstallerOpener
