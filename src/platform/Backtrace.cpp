/*
 * Wraps the C library's stack walker and the C++ demangler. capture() only fills the caller's
 * array, while symbolise() and here() allocate and turn such addresses into lines, whose mangled
 * names demangleLine() and demangle() replace.
 */
#include "Backtrace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Backtrace {

void prime() {
  void* frames[2];
  backtrace(frames, 2);
}

int capture(void** frames, int max, int skip) {
  if (max <= 0) return 0;
  void* all[kMaxFrames + 16];
  // One more than asked, for capture()'s own frame: max 64 and skip 1 request 66 of the 80 slots.
  const int wanted = std::min(max + skip + 1, int(sizeof all / sizeof all[0]));
  const int got = backtrace(all, wanted);
  int count = 0;
  for (int i = skip + 1; i < got && count < max; ++i) frames[count++] = all[i];
  return count;
}

QStringList symbolise(void* const* frames, int count) {
  QStringList lines;
  if (count <= 0) return lines;
  // The library returns one allocated block holding pointers and strings, so a single free
  // releases it; null leads to bare addresses.
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  for (int i = 0; i < count; ++i)
    lines << (symbols ? demangleLine(QString::fromLocal8Bit(symbols.get()[i]))
                      : QStringLiteral("[0x%1]").arg(quintptr(frames[i]), 0, 16));
  return lines;
}

QStringList here(int skip) {
  void* frames[kMaxFrames];
  return symbolise(frames, capture(frames, kMaxFrames, skip + 1));
}

QString demangleLine(const QString& line) {
  const qsizetype open = line.indexOf(QLatin1Char('('));
  if (open < 0) return line;
  qsizetype end = line.indexOf(QLatin1Char('+'), open);
  const qsizetype close = line.indexOf(QLatin1Char(')'), open);
  if (close < 0) return line;
  if (end < 0 || end > close) end = close;
  const QString name = line.mid(open + 1, end - open - 1);
  // Without this test a plain C symbol named f would demangle as the type float.
  if (!name.startsWith(QLatin1String("_Z"))) return line;
  return line.left(open + 1) + demangle(name.toLatin1().constData()) + line.mid(end);
}

QString demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                       &std::free);
  return status == 0 && readable ? QString::fromLatin1(readable.get()) : QString::fromLatin1(name);
}
}  // namespace Backtrace
