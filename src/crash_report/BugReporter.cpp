#include "BugReporter.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <typeinfo>

#include "platform/SystemLog.h"

namespace BugReporter {

void init() {}

bool UnhandledException(const std::exception* error) {
  const QString kind = error ? QString::fromLatin1(typeid(*error).name()) : QStringLiteral("unknown");
  const QString message = error ? QString::fromLocal8Bit(error->what()) : QString();
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread()) {
    // Only the main thread may show the report; hand the facts over.
    QTimer::singleShot(0, QCoreApplication::instance(), [kind, message] {
      SystemLog::write(kind + QStringLiteral(": ") + message);
      std::_Exit(1);
    });
    return true;
  }
  SystemLog::write(kind + QStringLiteral(": ") + message);
  std::_Exit(1);
}

}  // namespace BugReporter
