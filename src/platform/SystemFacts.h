#pragma once
#include <QString>
#include <optional>

// Facts about the machine and about a process that a crash report gives.
// Memory is in bytes. Tests put in facts of their own.
namespace SystemFacts {
struct Machine {
  QString userName;
  QString computerName;
  QString osName;
  QString osVersion;
  qint64 processorCount = 0;
  double physicalRam = 0;
  // The machine's memory in pages, as the kernel counts it.
  double pageSize = 0;
  double freePages = 0;
  double inactivePages = 0;
  double activePages = 0;
  double wiredPages = 0;  // memory that cannot be paged out
};

struct Process {
  QString commandLine;  // the arguments joined by blanks
  double residentSize = 0;
  double virtualSize = 0;
  double maxResidentSize = 0;  // the most it ever had in memory
  double pageIns = 0;          // pages it had to read in from disk
  double memoryInUse = 0;      // its own data in memory (heap and other anonymous memory)
};

Machine machine();
// The process of that id (this one when 0), from /proc; zeros where it has gone.
Process process(qint64 pid = 0);

void setFake(const std::optional<Machine>& machine, const std::optional<Process>& process);
void clearFake();
}  // namespace SystemFacts
