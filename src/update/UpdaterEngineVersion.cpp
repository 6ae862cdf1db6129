#include "UpdaterEngine.h"

#include <QStringView>
#include <algorithm>
#include <vector>

namespace UpdaterEngine {
namespace {

// One number of a version text as its decimal digits without leading zeros
// ("0" for zero). Kept as text so that runs of any length compare exactly: a
// build number of twenty digits must not wrap around into an older version.
using VersionNumber = QStringView;

bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

std::vector<VersionNumber> versionNumbers(QStringView text) {
  std::vector<VersionNumber> numbers;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    if (!isAsciiDigit(text[i])) {
      ++i;
      continue;
    }
    qsizetype start = i;
    while (i < n && isAsciiDigit(text[i])) ++i;
    const qsizetype end = i;
    while (start + 1 < end && text[start] == u'0') ++start;
    numbers.push_back(text.sliced(start, end - start));
  }
  return numbers;
}

// Negative, zero or positive as a is smaller than, equal to or larger than b.
int compareNumbers(VersionNumber a, VersionNumber b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

bool VersionIsNewer(const QString& reference, const QString& candidate) {
  const std::vector<VersionNumber> ref = versionNumbers(reference);
  const std::vector<VersionNumber> cand = versionNumbers(candidate);
  static const QString kZero = QStringLiteral("0");
  const size_t count = std::max(ref.size(), cand.size());
  for (size_t i = 0; i < count; ++i) {
    // The shorter list reads as padded with zeros.
    const VersionNumber r = i < ref.size() ? ref[i] : VersionNumber(kZero);
    const VersionNumber c = i < cand.size() ? cand[i] : VersionNumber(kZero);
    const int order = compareNumbers(r, c);
    if (order != 0) return order < 0;
  }
  // Equal after padding: 1.2.0 still counts as newer than 1.2.
  return cand.size() > ref.size();
}

}  // namespace UpdaterEngine
