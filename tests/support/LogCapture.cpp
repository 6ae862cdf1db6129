/*
 * Takes the system log's sink for its lifetime, appending each line to lines, and leaves an empty
 * sink behind.
 */
#include "LogCapture.h"

#include "platform/SystemLog.h"

LogCapture::LogCapture() {
  SystemLog::setSink([this](const QString& line) { lines.append(line); });
}

LogCapture::~LogCapture() { SystemLog::setSink({}); }
