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

int statusOf(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? info.si_status : kSignalledStatusBase + info.si_status;
}

// A pidfd becomes readable when the child ends, so the event loop learns of
// it like any socket, with no polling and no signal handler.
void awaitExit(pid_t child, const Done& done) {
  const int pidfd = int(::syscall(SYS_pidfd_open, child, 0));
  if (pidfd < 0) {
    const int error = errno;
    // Not knowing how the opener ends is no success; it is reaped when it does.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    report(done, error);
    return;
  }
  auto* notifier = new QSocketNotifier(pidfd, QSocketNotifier::Read);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, pidfd, child, done] {
    siginfo_t info{};
    if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG) == 0 && info.si_pid == 0) return;
    const int code = info.si_pid == child ? statusOf(info) : errno;
    notifier->setEnabled(false);
    ::close(pidfd);
    notifier->deleteLater();
    done(code);
  });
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
}  // namespace InstallerOpener
