#pragma once
#include <QString>
#include <functional>

// The system log: one syslog entry per line, and the same line on stderr.
// Tests replace the destination with a sink so they can read exactly what
// was written.
namespace SystemLog {
using Sink = std::function<void(const QString& line)>;

void open(const QString& programIdent);
void write(const QString& line);
// An empty sink restores syslog.
void setSink(Sink sink);
}  // namespace SystemLog
