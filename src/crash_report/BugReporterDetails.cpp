// The details block of a report: the failure, the program, the machine, the
// process's memory, the open windows and the program's own state.
#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "BugReporter.h"
#include "BugReporterConfiguration.h"
#include "LiveObjects.h"
#include "app/App.h"
#include "platform/SystemFacts.h"
#include "platform/SystemLog.h"

namespace {
// A process that has held more than this in memory may have died of it.
constexpr double kHeavyMemoryBytes = 2147483648.0;
// FormatMemory changes unit at 1500, not at 1024, so a value slightly above one unit keeps its
// exact figure: 1400 stays "1400 Bytes", while 1536 becomes 1.5 and is rounded to "2 KB".
constexpr double kUnitStep = 1024;
constexpr double kUnitLimit = 1500;

// The windows of the program as the user knows them: menus and tool tips are
// windows to Qt too, but not to the user.
QWidgetList openWindows() {
  QWidgetList windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
    windows << widget;
  }
  return windows;
}

// A control without an object name is told by its class, so the Focus line is not left blank.
QString controlName(const QWidget* control) {
  return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                         : control->objectName();
}

QString wholeNumber(double value) { return QString::number(value, 'f', 0); }
}  // namespace

// Hands the text back unchanged, so a caller can log a line and keep it in one expression, as the
// add lambda in SetDetails does.
QString BugReporter::log(const QString& text) {
  SystemLog::write(text);
  return text;
}

// Divides at most twice and stops at MB, whatever the size: 2147483648 becomes 2097152 KB, still
// over the limit, and ends as "2048 MB".
QString BugReporter::FormatMemory(double bytes) {
  if (bytes < kUnitLimit) return wholeNumber(bytes) + QStringLiteral(" Bytes");
  bytes /= kUnitStep;
  if (bytes < kUnitLimit) return wholeNumber(bytes) + QStringLiteral(" KB");
  return wholeNumber(bytes / kUnitStep) + QStringLiteral(" MB");
}

// Gathers the entries in order and leaves them joined in iDetails, which MakeReport later splits
// again under its Details heading. ReasonText and BackTraceLines are read here, so both must be
// set before the call; error may be null, and then the exception block is left out.
void BugReporter::SetDetails(const ReportedException* error) {
  QStringList entries;
  auto add = [&entries](const QString& text) { entries << log(text); };
  // With a handed-over state this process reports on another one: pid and object count come from
  // that state, while the machine figures are read here and now.
  const std::optional<HandedOverState>& handed = handedOverState();
  const qint64 pid = handed ? handed->pid : 0;

  add(ReasonText);
  add(QString());
  add(QStringLiteral("Current date: ") + DateString(QDateTime::currentDateTime()));
  add(QString());

  // applicationFilePath() needs an application object; without one the executable and version
  // lines are both left out.
  if (QCoreApplication::instance()) {
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    if (executable.exists()) {
      add(QStringLiteral("Executable Name: ") + executable.fileName());
      add(QStringLiteral("Executable Path: ") + QDir::toNativeSeparators(executable.absoluteFilePath()));
      add(QStringLiteral("Executable Size: ") + QString::number(executable.size()));
      add(QStringLiteral("Executable Modification Date: ") + DateString(executable.lastModified()));
      add(QStringLiteral("Executable Creation Date: ") + DateString(executable.birthTime()));
      add(QString());
    }
    add(QStringLiteral("Version: %1.%2.%3.%4")
            .arg(App::kMajorVersion)
            .arg(App::kMinorVersion)
            .arg(App::kBugVersion)
            .arg(App::NonReleaseVersion));
    add(QStringLiteral("Long Version: ") + App::LongVersion());
    add(QStringLiteral("Short Version: ") + App::ShortVersion);
    // Linux programs carry no package type and creator codes.
    add(QStringLiteral("Package Info: "));
    add(QString());
  }

  const SystemFacts::Process process = SystemFacts::process(pid);
  const double memoryUsed = process.memoryInUse;
  const qint64 objectCount = handed ? handed->objectCount : LiveObjects::count();
  const SystemFacts::Machine machine = SystemFacts::machine();
  add(QStringLiteral("User name: ") + machine.userName);
  add(QStringLiteral("Computer name: ") + machine.computerName);
  add(QStringLiteral("OS Name: ") + machine.osName);
  add(QStringLiteral("OS Version: ") + machine.osVersion);
  add(QStringLiteral("ProcessorCount: ") + QString::number(machine.processorCount));
  add(QStringLiteral("CommandLine: ") + process.commandLine);
  add(QStringLiteral("PhysicalRAM: ") + FormatMemory(machine.physicalRam));
  // A negative figure is shown as "0 Bytes" instead of a negative size.
  add(QStringLiteral("Runtime.MemoryUsed: ") + FormatMemory(memoryUsed < 0 ? 0 : memoryUsed));
  add(QStringLiteral("Runtime.ObjectCount: ") + QString::number(objectCount));
  add(QString());

  // Held as a double so page counts are multiplied in floating point and cannot overflow an
  // integer there: 1000000 pages of 4096 bytes give 4096000000, shown as "3906 MB".
  const double page = machine.pageSize;
  add(QStringLiteral("Application Resident Size: ") + FormatMemory(process.residentSize));
  add(QStringLiteral("Application Virtual Size: ") + FormatMemory(process.virtualSize));
  add(QStringLiteral("Application Integral Max Resident Size: ") + FormatMemory(process.maxResidentSize));
  add(QStringLiteral("Application Page Ins: ") + QString::number(process.pageIns));
  add(QStringLiteral("Computer Free Memory: ") + FormatMemory(machine.freePages * page));
  add(QStringLiteral("Computer Inactive Memory: ") + FormatMemory(machine.inactivePages * page));
  add(QStringLiteral("Computer Active Memory: ") + FormatMemory(machine.activePages * page));
  add(QStringLiteral("Computer Wired Memory: ") + FormatMemory(machine.wiredPages * page));
  add(QStringLiteral("Computer Total Free Memory: ") +
      FormatMemory((machine.inactivePages + machine.freePages) * page));
  add(QStringLiteral("Computer Total Used Memory: ") +
      FormatMemory((machine.activePages + machine.wiredPages) * page));
  // Tests the peak rather than the present size, so a process that has since given memory back
  // still gets the hint; a peak of exactly 2147483648 bytes does not.
  if (SystemFacts::process(pid).maxResidentSize > kHeavyMemoryBytes) {
    add(QString());
    add(QStringLiteral("This may be a crash due to heavy memory usage!"));
  }
  add(QString());

  if (error) {
    add(QStringLiteral("Exception Type: ") + GetExceptionName(*error));
    add(QStringLiteral("Message: ") + error->message);
    add(QStringLiteral("Error Number: ") + QString::number(error->errorNumber));
    add(QString());
    add(QStringLiteral("Quarnet Backtrace:"));
    // The heading above stands even without a stack, so a reader sees that none was recorded.
    if (error->hasStack)
      for (const QString& line : error->stack) add(line);
    add(QString());
  }

  // The report-only process has no windows of the failed program to tell of.
  if (!handed) {
    const QWidgetList windows = openWindows();
    if (!windows.isEmpty()) {
      add(QString::number(windows.size()) + QStringLiteral(" windows:"));
      for (QWidget* window : windows) {
        if (qobject_cast<BugReporter*>(window) || !window->isVisible()) continue;
        add(QStringLiteral("Class: ") + QString::fromLatin1(window->metaObject()->className()));
        add(QStringLiteral("Title: ") + window->windowTitle());
        // focusWidget() gives the child that has the focus or would get it on activation, so an
        // inactive window can have a Focus line too.
        if (const QWidget* focus = window->focusWidget()) add(QStringLiteral("Focus: ") + controlName(focus));
        add(QString());
      }
    }
  }

  add(BugReporterConfiguration::QueryApplicationState());
  add(QString());

  // The native stack goes into the report only: it is long, and the system
  // log has the failure already.
  if (!BackTraceLines.isEmpty()) {
    entries << QStringLiteral("System Backtrace:");
    entries << BackTraceLines;
    entries << QString();
  }
  // An entry that itself holds line feeds, such as a long message, becomes several lines of the
  // report.
  iDetails = entries.join(QLatin1Char('\n'));
}
