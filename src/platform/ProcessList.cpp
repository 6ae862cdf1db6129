#include "ProcessList.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ProcessList {
namespace {
std::optional<QVector<Process>>& fake() {
  static std::optional<QVector<Process>> processes;
  return processes;
}
}  // namespace

QVector<Process> ofThisUser() {
  if (fake()) return *fake();
  QVector<Process> processes;
  const uid_t me = getuid();
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool isPid = false;
    const qint64 pid = entry.toLongLong(&isPid);
    if (!isPid) continue;
    if (QFileInfo(QStringLiteral("/proc/") + entry).ownerId() != me) continue;
    QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
    // A process that ended during the walk has no name left to read.
    if (!comm.open(QIODevice::ReadOnly)) continue;
    processes.append({pid, QString::fromUtf8(comm.readAll()).trimmed()});
  }
  return processes;
}

qint64 ownPid() { return getpid(); }

void setFake(std::optional<QVector<Process>> processes) { fake() = std::move(processes); }
}  // namespace ProcessList
