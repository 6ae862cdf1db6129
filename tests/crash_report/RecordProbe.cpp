// Stands in for the program's report-only mode in tests: takes the record a
// failing test process hands over and writes it, as it came, to the file that
// KORVEL_TEST_RECORD_OUT names.
#include <QFile>
#include <unistd.h>

#include "platform/CrashHandOver.h"

int main(int argc, char** argv) {
  int fd = -1;
  if (!CrashHandOver::isReportOnlyLaunch(argc, argv, &fd)) return 2;
  const QByteArray bytes = CrashHandOver::readRecordBytes(fd);
  ::close(fd);
  QFile out(QString::fromLocal8Bit(qgetenv("KORVEL_TEST_RECORD_OUT")));
  if (!out.open(QIODevice::WriteOnly)) return 3;
  out.write(bytes);
  return 0;
}
