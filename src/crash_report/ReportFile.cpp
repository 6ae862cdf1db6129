/*
 * Saves bytes by checking the target, filling a temporary file in the same folder, flushing and
 * closing it, and renaming it last. The order matters: until the rename succeeds an existing
 * target is untouched. Failures after the temporary file is made remove it again.
 */
#include "ReportFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace ReportFile {
namespace {
QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

mode_t newFileMode() {
  // The mode an ordinary new file gets; umask can only be read by setting it.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 this gives 0644; mkostemp alone would leave the file at 0600.
  return 0666 & ~mask;
}

bool writeAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    // A write may take only part of the data, so the loop goes on from where it stopped.
    data += n;
    left -= n;
  }
  return true;
}
}  // namespace

bool write(const QString& path, const QByteArray& bytes, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QByteArray target = QFile::encodeName(path);
  struct stat existing {};
  if (lstat(target.constData(), &existing) == 0) {
    if (S_ISLNK(existing.st_mode)) return fail(QStringLiteral("it is a symbolic link"));
    if (!S_ISREG(existing.st_mode)) return fail(QStringLiteral("it is not a plain file"));
  }
  QByteArray temporary =
      QFile::encodeName(QFileInfo(path).absolutePath()) + "/." + QFile::encodeName(QFileInfo(path).fileName()) +
      ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return fail(lastError());
  const bool written = fchmod(fd, newFileMode()) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
  // Copied now, because close() below may change errno.
  const QString writeError = lastError();
  // close() comes first in the test so the descriptor is released even when writing failed.
  if (::close(fd) != 0 || !written) {
    const QString why = written ? lastError() : writeError;
    unlink(temporary.constData());
    return fail(why);
  }
  if (rename(temporary.constData(), target.constData()) != 0) {
    const QString why = lastError();
    unlink(temporary.constData());
    return fail(why);
  }
  return true;
}
}  // namespace ReportFile
