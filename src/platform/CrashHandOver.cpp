/*
 * Passes a failure from the dying process to a freshly started report process, as tagged text
 * lines over a socket pair. prepare() must run beforehand: it opens the descriptors and stores the
 * paths that fatal() later uses. fatal() logs the reason, lets the main thread take over another
 * thread's failure through the relay slot and self-pipe, and otherwise writes the record itself;
 * either way the process ends by _exit. The started program recognises its role with
 * isReportOnlyLaunch(), then readRecordBytes() and parseRecord() rebuild the record. The same pipe
 * also carries ordinary signals to the event loop.
 */
#include "CrashHandOver.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <climits>
#include <cstring>

#include "Backtrace.h"

extern char** environ;

namespace CrashHandOver {
namespace {

// The byte on the self-pipe that says "a failed thread's record waits in the
// relay slot"; signal numbers stay below it.
constexpr unsigned char kRelayedFailure = 0xFF;
constexpr long kTakeOverPollNs = 10 * 1000 * 1000;

// Filled ahead of any failure, so the failing code need not look the path up. Empty means there is
// nothing to start, and handOverHere() then returns at once.
char reportProgram[PATH_MAX];
bool reportProgramOverridden = false;
int selfPipe[2] = {-1, -1};
int systemLogSocket = -1;
char logIdent[64];
StateWriter stateWriter = nullptr;
std::function<void(int)>& asyncSignalHandler() {
  static std::function<void(int)> handler;
  return handler;
}
std::atomic<bool> reporting{false};

// A failure of another thread, waiting for the main thread.
enum RelayState : int { kRelayEmpty, kRelayPosted, kRelayTakenByMain, kRelayKeptByThread };
struct Relayed {
  const char* kind = "";
  int number = 0;
  char reason[160] = {};
  void* frames[Backtrace::kMaxFrames];
  int count = 0;
};
Relayed relayed;
// Moves from empty to posted, then to exactly one of the two final states. Both sides leave posted
// by compare-exchange, so the main thread and the failed thread cannot both claim the record.
std::atomic<int> relayState{kRelayEmpty};

// On Linux the main thread's id equals the process id.
bool onMainThread() { return syscall(SYS_gettid) == getpid(); }

// Carries on after short writes and interruptions; any other error, such as a reader that has
// gone, drops the rest silently.
void writeAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= size_t(n);
  }
}

// Decimal digits of value into text (at least 24 bytes); the length.
int formatNumber(long long value, char* text) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also gives the right magnitude for the lowest long long, where
  // -value would overflow.
  unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0);
  // The digits were produced last first: -42 left '2', '4' in the array, so they are copied
  // backwards after the sign.
  int length = 0;
  if (negative) text[length++] = '-';
  while (n > 0) text[length++] = digits[--n];
  text[length] = '\0';
  return length;
}

// pause() returns after each handled signal, hence the loop. The thread must not go back into the
// failed code while the main thread reports and ends the process.
[[noreturn]] void parkForever() {
  for (;;) pause();
}

pid_t startReportProcess(int recordFd) {
  char fdText[24];
  formatNumber(recordFd, fdText);
  char* const argv[] = {reportProgram, const_cast<char*>(kReportOnlyArgument), fdText, nullptr};
  // A bare clone, not fork(): fork runs the atfork handlers, and those take
  // locks (malloc's among them) that the failed code may hold.
  const long pid = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
  if (pid == 0) {
    // The handler's blocked signals would carry over through exec, and the
    // report process must end on a signal like any other.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // The socket pair is close-on-exec; only this end may survive into the new program. The
    // parent's end stays marked, so the child holds no copy of it that would keep end-of-file from
    // arriving.
    fcntl(recordFd, F_SETFD, 0);
    execve(reportProgram, argv, environ);
    // Reached only when execve failed. _exit skips the exit handlers copied from the parent.
    _exit(127);
  }
  return pid_t(pid);
}

void handOverHere(const char* kind, int number, const char* reason, void* const* frames, int count) {
  if (!reportProgram[0]) return;
  // A report process that went away must not end this one by SIGPIPE.
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  // The mask is not restored, since both callers end the process right after this function. A
  // write to a closed socket now fails with an error, on which writeAll() gives up.
  pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  const pid_t child = startReportProcess(pair[1]);
  ::close(pair[1]);
  if (child <= 0) {
    ::close(pair[0]);
    return;
  }
  {
    RecordWriter writer(pair[0]);
    writer.number("pid", getpid());
    writer.text("kind", kind);
    writer.number("number", number);
    writer.text("reason", reason);
    writer.frames("frame", frames, count);
    // Sends what is still buffered, so that a fault in the state writer cannot take it along.
    writer.flush();
    // The program's state last: reading it is the step most likely to fault
    // again, and the report process shows what came before.
    if (stateWriter) stateWriter(writer);
  }
  ::close(pair[0]);
  // Closing our end above gave the reader its end-of-file. Waiting here keeps the failed process
  // in being until the report process has ended.
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

void takeOverRelayed() {
  int expected = kRelayPosted;
  // Fails when the thread stopped waiting and kept its record; the main thread then simply carries
  // on.
  if (!relayState.compare_exchange_strong(expected, kRelayTakenByMain)) return;
  handOverHere(relayed.kind, relayed.number, relayed.reason, relayed.frames, relayed.count);
  // Ends all threads, the parked one included.
  _exit(1);
}

void readSelfPipe() {
  unsigned char bytes[64];
  for (;;) {
    // The pipe is non-blocking, so the loop drains it and leaves when a read finds it empty.
    const ssize_t n = ::read(selfPipe[0], bytes, sizeof bytes);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == kRelayedFailure)
        takeOverRelayed();
      else if (asyncSignalHandler())
        asyncSignalHandler()(bytes[i]);
    }
  }
}

// Reverses putEscaped(): a backslash followed by t becomes a tab, and a doubled one a single
// backslash. A lone backslash at the very end is kept as it is.
QString unescape(const QByteArray& value) {
  QByteArray out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c != '\\' || i + 1 == value.size()) {
      out += c;
      continue;
    }
    switch (value[++i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: out += value[i]; break;
    }
  }
  return QString::fromUtf8(out);
}
}  // namespace

// ---- RecordWriter ------------------------------------------------------------

void RecordWriter::flush() {
  writeAll(fd, buffer, size_t(used));
  used = 0;
}

void RecordWriter::put(char c) {
  if (used == int(sizeof buffer)) flush();
  buffer[used++] = c;
}

void RecordWriter::putEscaped(char c) {
  // The bound counts bytes before escaping, so an escape pair is never cut in half: a, tab, b
  // count as three though four bytes go out. Escaping keeps raw tabs and newlines, which separate
  // fields, out of the values.
  if (fieldBytes >= kMaxFieldBytes) return;
  ++fieldBytes;
  switch (c) {
    case '\\': put('\\'); put('\\'); break;
    case '\t': put('\\'); put('t'); break;
    case '\n': put('\\'); put('n'); break;
    case '\r': put('\\'); put('r'); break;
    default: put(c); break;
  }
}

// The tag goes out unescaped, so it must contain neither a tab nor a newline.
void RecordWriter::beginField(const char* tag) {
  while (*tag) put(*tag++);
  put('\t');
  fieldBytes = 0;
}

void RecordWriter::append(const char* value) {
  while (value && *value) putEscaped(*value++);
}

// Encodes UTF-8 by hand straight from the string's own units, so no converted copy has to be
// allocated.
void RecordWriter::append(const QString& value) {
  const char16_t* units = reinterpret_cast<const char16_t*>(value.constData());
  const qsizetype size = value.size();
  for (qsizetype i = 0; i < size; ++i) {
    char32_t c = units[i];
    // A surrogate pair becomes one code point: D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex). A
    // surrogate without its partner becomes the replacement character FFFD.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < size && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      putEscaped(char(c));
    } else if (c < 0x800) {
      // For example E9 (hex) becomes the two bytes C3 A9.
      putEscaped(char(0xC0 | (c >> 6)));
      putEscaped(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      putEscaped(char(0xE0 | (c >> 12)));
      putEscaped(char(0x80 | ((c >> 6) & 0x3F)));
      putEscaped(char(0x80 | (c & 0x3F)));
    } else {
      putEscaped(char(0xF0 | (c >> 18)));
      putEscaped(char(0x80 | ((c >> 12) & 0x3F)));
      putEscaped(char(0x80 | ((c >> 6) & 0x3F)));
      putEscaped(char(0x80 | (c & 0x3F)));
    }
  }
}

void RecordWriter::text(const char* tag, const char* value) {
  beginField(tag);
  append(value);
  endField();
}

void RecordWriter::text(const char* tag, const QString& value) {
  beginField(tag);
  append(value);
  endField();
}

void RecordWriter::number(const char* tag, long long value) {
  char digits[24];
  formatNumber(value, digits);
  text(tag, digits);
}

void RecordWriter::frames(const char* tag, void* const* frames, int count) {
  for (int i = 0; i < count; ++i) {
    beginField(tag);
    // The tag must leave the buffer first, or the symbol line would overtake it.
    flush();
    // Writes the frame's symbol line, newline included, straight to fd.
    backtrace_symbols_fd(const_cast<void* const*>(frames + i), 1, fd);
  }
}

// ---- The failing process's side ---------------------------------------------

void prepare(StateWriter writer, std::function<void(int)> asyncSignal, const QString& ident) {
  Backtrace::prime();
  stateWriter = writer;
  asyncSignalHandler() = std::move(asyncSignal);
  // Cut by bytes, not characters, to leave room for the terminator.
  const QByteArray identBytes = ident.toUtf8().left(int(sizeof logIdent) - 1);
  std::memcpy(logIdent, identBytes.constData(), size_t(identBytes.size()));
  logIdent[identBytes.size()] = '\0';
  if (!reportProgramOverridden) {
    // readlink() adds no terminator, and a failure leaves the path empty. A path set by
    // setReportProgram() is kept.
    const ssize_t n = readlink("/proc/self/exe", reportProgram, sizeof reportProgram - 1);
    reportProgram[n > 0 ? n : 0] = '\0';
  }
  if (systemLogSocket < 0) {
    systemLogSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (systemLogSocket >= 0 &&
        ::connect(systemLogSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(systemLogSocket);
      // Without a log socket logFromSignal() writes to standard error only; a later prepare()
      // tries again.
      systemLogSocket = -1;
    }
  }
  // Non-blocking at both ends: a full pipe makes a signal handler's write fail instead of hanging
  // it. Repeated calls keep the existing pipe.
  if (selfPipe[0] < 0 && pipe2(selfPipe, O_CLOEXEC | O_NONBLOCK) != 0) selfPipe[0] = selfPipe[1] = -1;
  // The notifier needs an application object. While nothing reads the pipe, a relayed failure runs
  // out its wait and is reported by its own thread.
  if (selfPipe[0] >= 0 && QCoreApplication::instance()) {
    static QSocketNotifier* notifier = nullptr;
    delete notifier;
    notifier = new QSocketNotifier(selfPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSelfPipe(); });
  }
}

// True for the first caller only; the flag is never cleared again.
bool beginReport() { return !reporting.exchange(true); }

bool reportInProgress() { return reporting.load(std::memory_order_relaxed); }

void logFromSignal(const char* line) {
  const size_t length = std::strlen(line);
  writeAll(STDERR_FILENO, line, length);
  writeAll(STDERR_FILENO, "\n", 1);
  if (systemLogSocket < 0) return;
  char entry[512];
  size_t used = 0;
  auto add = [&](const char* text, size_t n) {
    // Clips the log entry at 512 bytes in all; standard error has already received the whole line.
    n = std::min(n, sizeof entry - used);
    std::memcpy(entry + used, text, n);
    used += n;
  };
  add("<13>", 4);  // user facility, notice
  add(logIdent, std::strlen(logIdent));
  add(": ", 2);
  add(line, length);
  // An entry the log cannot take at once is dropped rather than waited for.
  send(systemLogSocket, entry, used, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool postSignal(int signal) {
  // The range keeps a signal from being mistaken for the relay byte. False tells the caller that
  // nothing was queued.
  if (selfPipe[1] < 0 || signal <= 0 || signal >= kRelayedFailure) return false;
  const unsigned char byte = static_cast<unsigned char>(signal);
  return ::write(selfPipe[1], &byte, 1) == 1;
}

void fatal(const char* kind, int number, const char* reason, void* const* frames, int frameCount) {
  logFromSignal(reason);
  if (!onMainThread() && selfPipe[1] >= 0) {
    relayed.kind = kind;
    relayed.number = number;
    const size_t length = std::min(std::strlen(reason), sizeof relayed.reason - 1);
    // Copied into static storage, complete before the slot is marked as posted, because the main
    // thread reads it from there.
    std::memcpy(relayed.reason, reason, length);
    relayed.reason[length] = '\0';
    relayed.count = std::min(frameCount, Backtrace::kMaxFrames);
    std::memcpy(relayed.frames, frames, sizeof(void*) * size_t(relayed.count));
    int expected = kRelayEmpty;
    if (relayState.compare_exchange_strong(expected, kRelayPosted)) {
      const unsigned char byte = kRelayedFailure;
      if (::write(selfPipe[1], &byte, 1) == 1) {
        const timespec step{0, kTakeOverPollNs};
        // Counts steps of 10 ms, 100 for each second of kMainTakeOverMs. A sleep cut short by a
        // signal still counts as a whole step.
        for (long waited = 0; waited < kMainTakeOverMs * 1000000L; waited += kTakeOverPollNs) {
          if (relayState.load() == kRelayTakenByMain) parkForever();
          nanosleep(&step, nullptr);
        }
      }
      // The wait ran out or the pipe took no byte: the record is withdrawn, so that a late main
      // thread leaves it alone.
      expected = kRelayPosted;
      // The main thread may take it over at this very moment; then it ends the process.
      if (!relayState.compare_exchange_strong(expected, kRelayKeptByThread)) parkForever();
    }
  }
  // Reached by the main thread, without a pipe, or when the relay was not taken up.
  handOverHere(kind, number, reason, frames, frameCount);
  _exit(1);
}

// ---- The report process's side ----------------------------------------------

QStringList Record::values(const QString& tag) const {
  // Looks only at the extra fields; pid, kind, number, reason and frames have members of their
  // own. Repeated tags come back in record order.
  QStringList out;
  for (const auto& [name, value] : fields)
    if (name == tag) out << value;
  return out;
}

bool isReportOnlyLaunch(int argc, char** argv, int* fd) {
  if (argc != 3 || std::strcmp(argv[1], kReportOnlyArgument) != 0) return false;
  bool ok = false;
  const int number = QByteArray(argv[2]).toInt(&ok);
  struct stat st {};
  // Only a socket handed down by a failing process, never a terminal or file.
  if (!ok || number <= STDERR_FILENO || fstat(number, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  if (fd) *fd = number;
  return true;
}

QByteArray readRecordBytes(int fd) {
  QByteArray bytes;
  char chunk[16384];
  while (bytes.size() < kMaxRecordBytes) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error ends the reading, and whatever arrived until then is still returned.
    if (n <= 0) break;
    bytes.append(chunk, qsizetype(std::min<qint64>(n, kMaxRecordBytes - bytes.size())));
  }
  return bytes;
}

// Tolerant by design of the loop: a bad line is noted and skipped, and only a missing reason
// rejects the record. A repeated single-valued tag overwrites the earlier one, while frames and
// unknown tags accumulate in order.
std::optional<Record> parseRecord(const QByteArray& bytes, QStringList* problems) {
  Record record;
  bool hasReason = false;
  auto problem = [&](const QString& text) {
    if (problems) *problems << text;
  };
  const QList<QByteArray> lines = bytes.left(kMaxRecordBytes).split('\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QByteArray& line = lines[i];
    if (line.isEmpty()) continue;
    const qsizetype tab = line.indexOf('\t');
    // An escaped byte takes two, so a whole field is at most twice its bound.
    if (tab <= 0 || line.size() - tab - 1 > 2 * kMaxFieldBytes) {
      problem(QStringLiteral("line %1: not a field").arg(i + 1));
      continue;
    }
    const QString tag = QString::fromLatin1(line.left(tab));
    const QString value = unescape(line.mid(tab + 1));
    if (tag == QLatin1String("pid") || tag == QLatin1String("number")) {
      bool ok = false;
      const qint64 n = value.toLongLong(&ok);
      // Refuses negative numbers and those above 2147483647, so the cast to int below loses
      // nothing.
      if (!ok || n < 0 || n > INT_MAX) {
        problem(QStringLiteral("line %1: %2 is not a number").arg(i + 1).arg(tag));
        continue;
      }
      if (tag == QLatin1String("pid"))
        record.pid = n;
      else
        record.number = int(n);
    } else if (tag == QLatin1String("kind")) {
      record.kind = value;
    } else if (tag == QLatin1String("reason")) {
      record.reason = value;
      hasReason = true;
    } else if (tag == QLatin1String("frame")) {
      record.frames << Backtrace::demangleLine(value);
    } else {
      record.fields.append({tag, value});
    }
  }
  // handOverHere() writes the reason before the frames and the state, so a record broken off in
  // those later parts still parses.
  if (!hasReason) {
    problem(QStringLiteral("no reason in the record"));
    return std::nullopt;
  }
  return record;
}

void setReportProgram(const QString& path) {
  // An empty path returns to the running executable, and a later prepare() may then look it up
  // again.
  reportProgramOverridden = !path.isEmpty();
  const QByteArray bytes = path.toLocal8Bit().left(PATH_MAX - 1);
  std::memcpy(reportProgram, bytes.constData(), size_t(bytes.size()));
  reportProgram[bytes.size()] = '\0';
  if (!reportProgramOverridden) {
    const ssize_t n = readlink("/proc/self/exe", reportProgram, sizeof reportProgram - 1);
    reportProgram[n > 0 ? n : 0] = '\0';
  }
}
}  // namespace CrashHandOver
