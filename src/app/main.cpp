#include <sys/prctl.h>

#include <QTimer>

#include "App.h"
#include "crash_report/BugReporter.h"

int main(int argc, char** argv) {
  // Started by a failed Korvel Control to show its crash report.
  if (BugReporter::IsReportOnlyLaunch(argc, argv)) return BugReporter::ReportOnlyMain(argc, argv);
  // The single-instance check of a second start finds us by this name.
  prctl(PR_SET_NAME, "Korvel Control", 0, 0, 0);
  App app(argc, argv);
  // Start-up runs as the first event of the loop, as the framework's Open event would.
  QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
  return app.exec();
}
