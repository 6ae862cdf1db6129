#pragma once
#include <QString>
#include <QStringList>

// Call stacks of the running program, as return addresses and as text.
namespace Backtrace {
inline constexpr int kMaxFrames = 64;

// Loads the unwinder once, so that later captures allocate nothing: a
// signal handler relies on that.
void prime();
// Fills frames with the calling thread's return addresses, innermost first,
// leaving out the `skip` innermost ones besides this function's own; the
// count. Async-signal-safe once primed.
int capture(void** frames, int max, int skip);
// One line per frame ("korvel-control(App::notify(QObject*, QEvent*)+0x2f)
// [0x55d0c2a1b3f4]"), C++ names made readable.
QStringList symbolise(void* const* frames, int count);
// The calling thread's stack as text, leaving out `skip` innermost frames
// besides this function's own.
QStringList here(int skip);
// A line in the form above with its mangled name made readable; any other
// text unchanged.
QString demangleLine(const QString& line);
// The readable form of a mangled C++ name (a symbol or a type_info name);
// the name itself when it is not one.
QString demangle(const char* name);
}  // namespace Backtrace
