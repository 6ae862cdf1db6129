#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

#include "core/HalvCore.h"

namespace {

// Content that differs from byte to byte, so a chunk read twice or skipped shows.
QByteArray pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST(ReadAtMost, ReadsWholeUpToTheCapAndOneByteMoreBeyondIt) {
  constexpr qint64 kCap = 40000;  // more than one read chunk
  struct Case {
    const char* what;
    qsizetype size;
    qsizetype expected;
  };
  const Case cases[] = {
      {"empty", 0, 0},
      {"small", 245, 245},
      {"exactly the cap", kCap, kCap},
      {"one byte over", kCap + 1, kCap + 1},
      {"far over", 5 * kCap, kCap + 1},
  };
  for (const Case& c : cases) {
    QByteArray content = pattern(c.size);
    QBuffer device(&content);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly)) << c.what;
    const QByteArray read = HalvCore::ReadAtMost(device, kCap);
    EXPECT_EQ(read, content.left(c.expected)) << c.what;
  }
}

}  // namespace
