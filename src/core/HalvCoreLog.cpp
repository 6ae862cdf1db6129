/*
 * Filters log lines by level, prefixes them and hands each passing line to the system log and to a
 * bounded list in memory. The functions for recent lines share the one list behind recentLog().
 */
#include "HalvCore.h"

#include "platform/SystemLog.h"

namespace HalvCore {
namespace {
// Created on first use, so it exists even when a static initialiser elsewhere logs.
QStringList& recentLog() {
  static QStringList lines;
  return lines;
}

QString prefixed(qint64 level, const QString& message) {
  switch (level) {
    case 0: return QStringLiteral("DBUG: ") + message;
    case 1: return QStringLiteral("INFO: ") + message;
    case 2: return QStringLiteral("WARN: ") + message;
    case 3: return QStringLiteral("_ERR: ") + message;
    case 4: return QStringLiteral("CRIT: ") + message;
    default: return message;
  }
}
}  // namespace

void Log(qint64 level, const QString& message) {
  // The link logs several times per report; a dropped line costs this compare only.
  if (level < logLevel) return;
  const QString line = prefixed(level, message);
  SystemLog::write(line);
  writeRecentLog(line);
}

void writeRecentLog(const QString& line) {
  QStringList& lines = recentLog();
  lines.append(line);
  // One line comes in per call, so dropping one holds the limit: the 52nd pushes out the first.
  if (lines.size() > kRecentLogLines) lines.removeFirst();
}

QString readRecentLog() {
  QString text;
  for (const QString& line : recentLog()) {
    text += QChar(13);
    text += line;
  }
  return text;
}

const QStringList& recentLogLines() { return recentLog(); }

void clearRecentLog() { recentLog().clear(); }
}  // namespace HalvCore
