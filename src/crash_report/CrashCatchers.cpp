/*
 * Reports a caught signal or exception and then ends the program. Both handlers pass a reason and
 * the stack of the failure to the reporter and exit once it returns. WriteProgramState stands
 * apart from them: it puts the program's state into a hand-over record, field by field.
 */
#include "CrashCatchers.h"

#include <cmath>

#include "BugReporter.h"
#include "LiveObjects.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "platform/CrashHandOver.h"

namespace {
// A list this long is no longer the program's own: its memory is damaged.
constexpr int kMostDevicesHandedOver = 256;
}  // namespace

void MySignalHandlerMBS::Event_Signal(qint64 signalIndex) {
  const QString reason = SignalHandler::reasonText(int(signalIndex));
  // Done before the reporter runs, so the same signal raised again while reporting does not come
  // back here.
  SetDefaultHandler(int(signalIndex));
  BugReporter::ShowExceptionReporter(reason, stackAtSignal());
  BugReporter::ExitMBS(1);
}

void MyGlobalExceptionHandlerMBS::Event_GotException() {
  BugReporter::ShowExceptionReporter(QString::fromLatin1(GlobalExceptionHandler::kReason), stackAtException());
  BugReporter::ExitMBS(1);
}

void WriteProgramState(CrashHandOver::RecordWriter& writer) {
  writer.number("objects", LiveObjects::count());
  if (const App* app = theApp()) {
    writer.number("runtime-ms", std::llround(app->GetApplicationRunTime() * 1000));
    int written = 0;
    for (const std::shared_ptr<Korvel>& kv : app->connectedKorvels) {
      // Empty entries count towards the limit too, so a damaged list of nulls also ends after 256.
      if (++written > kMostDevicesHandedOver) break;
      if (!kv) continue;
      writer.beginField("device");
      writer.append(kv->modelNumber);
      writer.append(" ");
      writer.append(kv->swVersion);
      writer.endField();
    }
  }
  for (const QString& line : HalvCore::recentLogLines()) writer.text("log", line);
}
