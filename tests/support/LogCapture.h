#pragma once
#include <QString>
#include <QStringList>

// Collects what is written to the system log while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  QStringList lines;
  bool contains(const QString& line) const { return lines.contains(line); }
  void clear() { lines.clear(); }
};
