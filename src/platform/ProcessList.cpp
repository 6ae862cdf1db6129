#include "ProcessList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ProcessList {
namespace {
std::optional<QVector<Process>>& fake() {
  static std::optional<QVector<Process>> processes;
  return processes;
}

// Only the folders named by a number are processes.
bool isPid(const char* name) {
  if (!*name || std::strlen(name) > 20) return false;
  for (const char* c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}
}  // namespace

QVector<Process> ofThisUser() {
  if (fake()) return *fake();
  QVector<Process> processes;
  // The walk runs on every start before the window shows, over every process
  // of the machine: plain system calls, a handful per process, keep it short.
  DIR* proc = opendir("/proc");
  if (!proc) return processes;
  const int procFd = dirfd(proc);
  const uid_t me = getuid();
  while (const dirent* entry = readdir(proc)) {
    if (!isPid(entry->d_name)) continue;
    struct stat info;
    if (fstatat(procFd, entry->d_name, &info, 0) != 0 || info.st_uid != me) continue;
    char path[64];
    std::snprintf(path, sizeof path, "%.20s/comm", entry->d_name);
    // A process that ended during the walk has no name left to read.
    const int fd = openat(procFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char name[64];
    const ssize_t n = read(fd, name, sizeof name);
    close(fd);
    if (n < 0) continue;
    processes.append({std::strtoll(entry->d_name, nullptr, 10), QString::fromUtf8(name, n).trimmed()});
  }
  closedir(proc);
  return processes;
}

qint64 ownPid() { return getpid(); }

void setFake(std::optional<QVector<Process>> processes) { fake() = std::move(processes); }
}  // namespace ProcessList
