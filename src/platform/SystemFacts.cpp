/*
 * Gathers machine facts from sysconf, QSysInfo, the password database and /proc/meminfo, and
 * process facts from three files in the process's /proc folder. Each query first checks its stored
 * replacement and returns a copy of that when one is set, reading nothing from the system.
 * Otherwise the /proc text comes through readProcFile, where a file that cannot be opened becomes
 * empty text, so the numbers taken from it end up 0.
 */
#include "SystemFacts.h"

#include <pwd.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QSysInfo>

namespace SystemFacts {
namespace {
std::optional<Machine>& fakeMachine() {
  static std::optional<Machine> m;
  return m;
}
std::optional<Process>& fakeProcess() {
  static std::optional<Process> p;
  return p;
}

QByteArray readProcFile(const QString& path) {
  QFile file(path);
  // /proc files report no size, so they are read to their end.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Name:   value kB" lines (/proc/meminfo, /proc/<pid>/status) as bytes per name.
QHash<QByteArray, double> kilobyteFields(const QByteArray& text) {
  // "VmRSS:  1234 kB" is kept as VmRSS = 1263616; a line whose first word is no number, such as
  // "State: S (sleeping)", is left out.
  QHash<QByteArray, double> fields;
  for (const QByteArray& line : text.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
    bool ok = false;
    const double value = parts.value(0).toDouble(&ok);
    if (!ok) continue;
    fields.insert(line.left(colon), parts.value(1) == "kB" ? value * 1024 : value);
  }
  return fields;
}

QString userName() {
  // The effective user counts; USER is asked only when the password database gives no name.
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
    return QString::fromLocal8Bit(entry->pw_name);
  return qEnvironmentVariable("USER");
}
}  // namespace

Machine machine() {
  if (fakeMachine()) return *fakeMachine();
  Machine m;
  m.userName = userName();
  m.computerName = QSysInfo::machineHostName();
  m.osName = QSysInfo::prettyProductName();
  m.osVersion = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
  m.processorCount = sysconf(_SC_NPROCESSORS_ONLN);
  m.pageSize = double(sysconf(_SC_PAGESIZE));
  m.physicalRam = double(sysconf(_SC_PHYS_PAGES)) * m.pageSize;
  const QHash<QByteArray, double> memory = kilobyteFields(readProcFile(QStringLiteral("/proc/meminfo")));
  // The fields are bytes by now: 8192 kB with 4096-byte pages makes 2048 pages.
  if (m.pageSize > 0) {
    m.freePages = memory.value("MemFree") / m.pageSize;
    m.inactivePages = memory.value("Inactive") / m.pageSize;
    m.activePages = memory.value("Active") / m.pageSize;
    m.wiredPages = memory.value("Unevictable") / m.pageSize;
  }
  return m;
}

Process process(qint64 pid) {
  if (fakeProcess()) return *fakeProcess();
  const QString folder = QStringLiteral("/proc/%1/").arg(pid > 0 ? pid : qint64(getpid()));
  Process p;
  QByteArray arguments = readProcFile(folder + QStringLiteral("cmdline"));
  // A NUL follows each argument; the last one goes first, or the joined line would end in a blank.
  if (arguments.endsWith('\0')) arguments.chop(1);
  p.commandLine = QString::fromLocal8Bit(arguments.replace('\0', ' '));
  const QHash<QByteArray, double> status = kilobyteFields(readProcFile(folder + QStringLiteral("status")));
  p.residentSize = status.value("VmRSS");
  p.virtualSize = status.value("VmSize");
  p.maxResidentSize = status.value("VmHWM");
  p.memoryInUse = status.value("RssAnon");
  // The fields after the command name, which may hold blanks and parentheses;
  // the major page faults are the 12th field of the whole line.
  const QByteArray stat = readProcFile(folder + QStringLiteral("stat"));
  // The list starts at the line's third field, the state, so the 12th has index 9.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  p.pageIns = fields.value(9).toDouble();
  return p;
}

// An empty optional brings that query back to the real system.
void setFake(const std::optional<Machine>& m, const std::optional<Process>& p) {
  fakeMachine() = m;
  fakeProcess() = p;
}

void clearFake() { setFake(std::nullopt, std::nullopt); }
}  // namespace SystemFacts
