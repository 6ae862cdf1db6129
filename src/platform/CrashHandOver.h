#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The hand-over of a fatal failure to a fresh process of the program.
//
// After a fault (SIGSEGV and its kind, or std::terminate) this process's
// memory and locks can no longer be trusted, so it runs no event loop and
// shows no window: with async-signal-safe calls only, it writes the failure
// to the system log, starts this executable again in its report-only mode,
// writes it a record of what it knows through a socket, waits for it to end
// and then ends with exit status 1. A failure on a thread other than the main
// one is first handed to the main thread through a self-pipe, so the main
// loop stops with it; should the main thread not take it over within
// kMainTakeOverMs (it may be stuck on a lock of the failed thread), the
// failed thread starts the report process itself.
//
// The same self-pipe brings asynchronous signals (SIGTERM, SIGALRM) to the
// main loop, where the program is sound and shows its report itself.
namespace CrashHandOver {
inline constexpr char kReportOnlyArgument[] = "--crash-report";
inline constexpr int kMainTakeOverMs = 3000;
// Bounds of a record as the report process reads it.
inline constexpr qint64 kMaxRecordBytes = 4 * 1024 * 1024;
inline constexpr int kMaxFieldBytes = 16 * 1024;

// Writes a record with async-signal-safe calls only: lines "tag<TAB>value",
// the value's backslash, tab, CR and LF escaped as \\, \t, \r and \n. Text
// longer than kMaxFieldBytes is cut.
class RecordWriter {
 public:
  explicit RecordWriter(int fd) : fd(fd) {}
  ~RecordWriter() { flush(); }
  void text(const char* tag, const char* value);
  void text(const char* tag, const QString& value);
  void number(const char* tag, long long value);
  // A field written in pieces: beginField, any appends, endField.
  void beginField(const char* tag);
  void append(const char* value);
  // UTF-16 to UTF-8 by hand: a QString is read, never copied.
  void append(const QString& value);
  void endField() { put('\n'); }
  // One line per frame, symbolised in this process (addresses mean nothing
  // in another).
  void frames(const char* tag, void* const* frames, int count);
  void flush();

 private:
  void put(char c);
  void putEscaped(char c);
  int fd;
  int used = 0;
  int fieldBytes = 0;
  char buffer[2048];
};

// Adds the program's own state to a record (run time, devices, recent log
// lines); called in the failing process, so it may only read memory.
using StateWriter = void (*)(RecordWriter&);

// Once, on the main thread, after the application object exists: primes the
// unwinder, finds this executable and opens the self-pipe. asyncSignal runs on
// the main loop for each signal given to postSignal.
// logIdent names the program in system log lines written from a handler.
void prepare(StateWriter stateWriter, std::function<void(int signal)> asyncSignal,
             const QString& logIdent);

// The first report of the process gets true; every later one false: a
// failure while a report is built or shown ends the program instead.
// Async-signal-safe.
bool beginReport();
bool reportInProgress();

// Writes one line to the system log with async-signal-safe calls only.
void logFromSignal(const char* line);

// Async-signal-safe: queues signal for the main loop (see prepare); false
// when there is no main loop to take it.
bool postSignal(int signal);

// Async-signal-safe, from any thread: the failure is logged and handed over
// as told above; the process ends with exit status 1. kind names the failure
// ("signal", "terminate"), number is the signal's.
[[noreturn]] void fatal(const char* kind, int number, const char* reason, void* const* frames,
                        int frameCount);

// The report process's side -------------------------------------------------

struct Record {
  qint64 pid = 0;
  QString kind;
  int number = 0;
  QString reason;
  QStringList frames;
  // Every other field, in the order written.
  QList<QPair<QString, QString>> fields;
  QStringList values(const QString& tag) const;
};

// True when argv asks for the report-only mode; *fd is the record's socket.
bool isReportOnlyLaunch(int argc, char** argv, int* fd);
// Reads the record's bytes from fd to its end (at most kMaxRecordBytes).
QByteArray readRecordBytes(int fd);
// The record in bytes. A line without a tab, a field past its bound or a
// number that does not read is dropped and named in *problems; nothing when
// the bytes hold no reason.
std::optional<Record> parseRecord(const QByteArray& bytes, QStringList* problems = nullptr);

// Tests start another program for the report (it gets the same arguments);
// an empty path restores this executable.
void setReportProgram(const QString& path);
}  // namespace CrashHandOver
