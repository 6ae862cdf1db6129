// Crash records: the bytes a failed process hands to the report-only
// process, through the record reader and the reading of the program state
// that the report's details are made from.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "crash_report/BugReporter.h"
#include "platform/CrashHandOver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  QStringList problems;
  const std::optional<CrashHandOver::Record> record = CrashHandOver::parseRecord(bytes, &problems);
  if (record) {
    const HandedOverState state = BugReporter::StateFromRecord(*record);
    volatile qsizetype sink = state.kvList.size() + state.recentLog.size() + record->frames.size() +
                              record->reason.size() + qsizetype(state.runTimeSeconds) + state.objectCount;
    (void)sink;
  }
  return 0;
}
