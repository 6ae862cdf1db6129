#include "SystemLog.h"

#include <syslog.h>

#include <cstdio>

namespace SystemLog {
namespace {
Sink& sink() {
  static Sink s;
  return s;
}
QByteArray& ident() {
  // openlog keeps the pointer, so the bytes must outlive every syslog call.
  static QByteArray id;
  return id;
}
}  // namespace

void open(const QString& programIdent) {
  ident() = programIdent.toUtf8();
  // No LOG_PERROR: syslog would put the program name before the stderr copy;
  // write() makes that copy itself, the line as it stands.
  openlog(ident().constData(), 0, LOG_USER);
}

void write(const QString& line) {
  if (sink()) {
    sink()(line);
    return;
  }
  QByteArray bytes = line.toUtf8();
  syslog(LOG_USER | LOG_NOTICE, "%s", bytes.constData());
  bytes.append('\n');
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

void setSink(Sink s) { sink() = std::move(s); }
}  // namespace SystemLog
