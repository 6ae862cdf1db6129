/*
 * Works out a device's longest input report by walking its descriptor once, item by item. Global
 * items change a running state, and an input item adds size times count, in bits, to the sum of
 * the current report id. The largest sum, rounded up to bytes, is the result. The descriptor bytes
 * can be fetched from sysfs by the device's path.
 */
#include "HidReportDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace {
constexpr size_t kMaxDescriptorBytes = 4096;  // the kernel's HID_MAX_DESCRIPTOR_SIZE
constexpr size_t kMaxGlobalStackDepth = 16;
constexpr unsigned long long kMaxReportBits = 16384ULL * 8;  // the kernel's HID_MAX_BUFFER_SIZE
constexpr unsigned kLongItemPrefix = 0xFE;

enum ItemType : unsigned { kMain = 0, kGlobal = 1, kLocal = 2 };
enum MainTag : unsigned { kInput = 8 };
enum GlobalTag : unsigned { kReportSize = 7, kReportId = 8, kReportCount = 9, kPush = 10, kPop = 11 };

// These values stay in force until another item changes them; push and pop copy them as a whole.
struct Globals {
  unsigned long reportSize = 0;
  unsigned long reportCount = 0;
  unsigned reportId = 0;
};
}  // namespace

namespace HidReportDescriptor {

int inputReportLength(const unsigned char* descriptor, size_t length) {
  if (!descriptor) return -1;
  Globals globals;
  std::vector<Globals> stack;
  std::map<unsigned, unsigned long long> inputBits;  // per report id
  bool usesReportIds = false;

  size_t i = 0;
  while (i < length) {
    const unsigned prefix = descriptor[i];
    if (prefix == kLongItemPrefix) {
      // Long items carry vendor data only; skip them whole.
      if (i + 2 >= length) return -1;
      const size_t dataSize = descriptor[i + 1];
      // Three bytes stand before the data: prefix, size and tag. A size of 5 thus moves i by 8;
      // landing exactly on length is a proper end.
      i += 3 + dataSize;
      if (i > length) return -1;
      continue;
    }
    const size_t sizeCode = prefix & 0x03;
    // Code 3 means four bytes. The bytes 75 08, 95 40, 81 02 (hex) set size 8, set count 64 and
    // declare an input: 512 bits, so 64 bytes.
    const size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
    if (i + 1 + dataSize > length) return -1;
    unsigned long data = 0;
    // The lowest byte comes first: 00 02 gives 512.
    for (size_t b = 0; b < dataSize; ++b) data |= static_cast<unsigned long>(descriptor[i + 1 + b]) << (8 * b);
    const unsigned type = (prefix >> 2) & 0x03;
    const unsigned tag = prefix >> 4;
    i += 1 + dataSize;

    if (type == kGlobal) {
      switch (tag) {
        case kReportSize: globals.reportSize = data; break;
        case kReportCount: globals.reportCount = data; break;
        case kReportId:
          globals.reportId = static_cast<unsigned>(data);
          usesReportIds = true;
          break;
        case kPush:
          if (stack.size() >= kMaxGlobalStackDepth) return -1;
          stack.push_back(globals);
          break;
        case kPop:
          if (stack.empty()) return -1;
          globals = stack.back();
          stack.pop_back();
          break;
        default: break;
      }
    } else if (type == kMain && tag == kInput) {
      // Sizes and counts are up to 32 bits each; anything past the kernel's
      // largest report is a broken descriptor, and stopping here keeps the sum from wrapping.
      const unsigned long long bits = static_cast<unsigned long long>(globals.reportSize) * globals.reportCount;
      // The entry is created at zero, so even an input of no bits counts as declared. Further
      // inputs with the same id add to it.
      unsigned long long& sum = inputBits[globals.reportId];
      if (bits > kMaxReportBits || sum + bits > kMaxReportBits) return -1;
      sum += bits;
    }
  }

  unsigned long long longestBits = 0;
  bool anyInput = false;
  for (const auto& [id, bits] : inputBits) {
    anyInput = true;
    longestBits = std::max(longestBits, bits);
  }
  if (!anyInput) return -1;
  // Twelve bits round up to 2 bytes, or 3 with the id byte. The limit on each sum keeps the result
  // within int.
  return static_cast<int>((longestBits + 7) / 8 + (usesReportIds ? 1 : 0));
}

std::vector<unsigned char> readHidrawDescriptor(const QString& devicePath) {
  static const QRegularExpression hidrawNode(QStringLiteral("^hidraw[0-9]+$"));
  // Only the last path component is used: "/dev/hidraw3" gives "hidraw3", which the pattern must
  // accept before it goes into the sysfs path.
  const QString node = QFileInfo(devicePath).fileName();
  if (!hidrawNode.match(node).hasMatch()) return {};
  QFile file(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.read(kMaxDescriptorBytes);
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

}  // namespace HidReportDescriptor
