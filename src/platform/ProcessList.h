#pragma once
#include <QString>
#include <QVector>
#include <optional>

// The running processes of this user, with the name each set for itself
// (/proc/<pid>/comm). Processes of other users are never listed. Tests put a
// fixed list in place of the machine's, so that a program of the same name
// running beside them changes nothing.
namespace ProcessList {
struct Process {
  qint64 pid = 0;
  QString name;
};

QVector<Process> ofThisUser();
// The process of this program.
qint64 ownPid();
void setFake(std::optional<QVector<Process>> processes);
}  // namespace ProcessList
