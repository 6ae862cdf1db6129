#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "core/HalvCore.h"
#include "core/MenuEnhancer.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/SystemLog.h"

namespace fuzz {
namespace {
ScriptedDialogs* scripted = nullptr;

QString& home() {
  static QString folder;
  return folder;
}

void makePrivateHome() {
  QString folder = qEnvironmentVariable("KORVEL_FUZZ_HOME");
  if (folder.isEmpty()) {
    // Left behind only when the run ends by a crash, which keeps its own artifact.
    static QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/korvel-fuzz-XXXXXX"));
    folder = temporary.path();
  }
  for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const QString sub = QDir(folder).filePath(QString::fromLatin1(var).toLower());
    QDir().mkpath(sub);
    qputenv(var, sub.toUtf8());
  }
  QDir().mkpath(QDir(folder).filePath(QStringLiteral("work")));
  // What the code under test keeps in the temporary folder for the program's
  // run (an extracted co-processor image) goes with the home: a fuzzer ends
  // without the program's own clean-up.
  const QString temporary = QDir(folder).filePath(QStringLiteral("tmp"));
  QDir().mkpath(temporary);
  qputenv("TMPDIR", QFile::encodeName(temporary));
  qputenv("HOME", folder.toUtf8());
  home() = folder;
}
}  // namespace

QString homeFolder() { return home(); }

QString workFolder() { return QDir(home()).filePath(QStringLiteral("work")); }

QString writeInput(const QString& fileName, const uint8_t* data, size_t size) {
  const QString path = QDir(workFolder()).filePath(fileName);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    qFatal("fuzz: cannot write the input to %s", qPrintable(path));
  }
  return path;
}

ScriptedDialogs& dialogs() { return *scripted; }

void settle() {
  // Without an event loop, events the widgets post (layout, update) would
  // pile up and make every later post slower.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  scripted->records.clear();
  scripted->answers.clear();
}

}  // namespace fuzz

// The sanitizers' defaults for every target, so a target run by hand behaves
// as under scripts/fuzz.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
// A smaller quarantine and shorter allocation stacks: leak checks, which run
// whenever an input leaves Qt's caches larger, walk every chunk, and with the
// default quarantine they took half the time of the device-report target.
// A device conversation frees tens of megabytes of short texts; with 32 MB in
// quarantine every allocation came from pages not touched for a while (page
// faults, cache misses), and a run cost two to three times what it does with 4 MB.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4:malloc_context_size=10"; }
// Leaks of system libraries reached through Qt; nothing of the project's own belongs here.
extern "C" const char* __lsan_default_suppressions() {
  // fontconfig keeps patterns it never frees once Qt loads the fonts.
  return "leak:libfontconfig.so\n";
}

// The application object; a target whose code needs its program's own
// application class defines this function to make one.
__attribute__((weak)) QApplication* KorvelFuzzMakeApplication(int& argc, char** argv) {
  return new QApplication(argc, argv);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  fuzz::makePrivateHome();
  static int argc = 1;
  static char name[] = "korvel-fuzz";
  static char* argv[] = {name, nullptr};
  // Never destroyed: targets' static objects may still hold widgets at exit.
  KorvelFuzzMakeApplication(argc, argv);
  Paths::setResourceFolderOverride(QStringLiteral(KORVEL_FUZZ_RESOURCES));
  auto dialogs = std::make_unique<ScriptedDialogs>();
  fuzz::scripted = dialogs.get();
  Dialogs::setInstance(std::move(dialogs));
  // Each line is still built and kept among the recent lines; only printing
  // thousands of them a second would drown the fuzzer's own output.
  // The level the program runs at (development stage): debug lines are
  // dropped as for a user, every other line is built and kept.
  HalvCore::logLevel = 1;
  if (qEnvironmentVariableIsEmpty("KORVEL_FUZZ_LOG")) {
    SystemLog::setSink([](const QString&) {});
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
      if (type == QtCriticalMsg || type == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(message));
    });
  }
  // Panels name their menus through the table, as after start-up.
  QFile table(QDir(Paths::resourceFolder()).filePath(QStringLiteral("menuNameIconMap.json")));
  MenuEnhancer::Init(table.open(QIODevice::ReadOnly) ? QString::fromUtf8(table.readAll()) : QString());
  return 0;
}
