#include "SystemLog.h"

#include <syslog.h>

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
  openlog(ident().constData(), LOG_PERROR, LOG_USER);
}

void write(const QString& line) {
  if (sink()) {
    sink()(line);
    return;
  }
  const QByteArray bytes = line.toUtf8();
  syslog(LOG_USER | LOG_NOTICE, "%s", bytes.constData());
}

void setSink(Sink s) { sink() = std::move(s); }
}  // namespace SystemLog
