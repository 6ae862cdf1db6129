/*
 * Defines one lookup function per text listed in the header's macro, and composes the program
 * state for a report from either the handed-over record or the running program.
 */
#include "BugReporterConfiguration.h"

#include "BugReporter.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "platform/LocalizedText.h"

namespace BugReporterConfiguration {

#define KORVEL_DEFINE_TEXT(name, text)                                                              \
  QString name(const QString& language) {                                                           \
    return LocalizedText::lookup(QStringLiteral("BugReporterConfiguration." #name), QStringLiteral(text), \
                                 language);                                                         \
  }
// A new entry in the header's list is declared there and defined here; kSend, for example, gets
// the key "BugReporterConfiguration.kSend".
KORVEL_BUG_REPORTER_TEXTS(KORVEL_DEFINE_TEXT)
#undef KORVEL_DEFINE_TEXT

QString QueryApplicationState() {
  const QChar cr(13);
  double runTime = 0;
  QString devices;
  QString recentLog;
  if (const std::optional<HandedOverState>& handed = BugReporter::handedOverState()) {
    runTime = handed->runTimeSeconds;
    devices = handed->kvList;
    recentLog = handed->recentLog;
  } else {
    // Without an App object the run time stays 0 and the device list empty.
    if (const App* app = theApp()) {
      runTime = app->GetApplicationRunTime();
      devices = app->kvListString();
    }
    recentLog = HalvCore::readRecentLog();
  }
  // No separator follows "Recent Log:" because handed-over log lines each begin with a carriage
  // return.
  return QStringLiteral("Run Time: ") + QString::number(runTime) + cr + QStringLiteral(" Connected Korvels:") +
         cr + devices + cr + QStringLiteral("Recent Log:") + recentLog;
}
}  // namespace BugReporterConfiguration
