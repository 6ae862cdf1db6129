#include "InstallerOpener.h"

#include <spawn.h>
#include <sys/types.h>

#include <QFile>

extern char** environ;

namespace InstallerOpener {
namespace {
Opener& replacement() {
  static Opener opener;
  return opener;
}

int openWithDesktop(const QString& path) {
  const QByteArray file = QFile::encodeName(path);
  char program[] = "xdg-open";
  char* const argv[] = {program, const_cast<char*>(file.constData()), nullptr};
  pid_t child = 0;
  // The path is one argument of its own; no shell ever reads it.
  return posix_spawnp(&child, program, nullptr, nullptr, argv, environ);
}
}  // namespace

int Open(const QString& path) {
  if (replacement()) return replacement()(path);
  return openWithDesktop(path);
}

void setOpener(Opener opener) { replacement() = std::move(opener); }
}  // namespace InstallerOpener
