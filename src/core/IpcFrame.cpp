/*
 * Builds, cuts and reads the link's length-prefixed frames. Outgoing data passes through
 * KindPayload() to Frame(), which adds length and checksum. Incoming bytes go through
 * FrameSplitter, which looks at the length byte only, so ChecksumOk() is a separate step for the
 * caller; KindOf() and FrameReader then take the frame apart.
 */
#include "IpcFrame.h"

#include <algorithm>

#include "MemoryBlockOperations.h"

namespace IpcFrame {
namespace {
constexpr int kFrameOverhead = 2;  // the length byte and the checksum
constexpr int kShortBytes = 2;
constexpr int kColorBytes = 4;
}  // namespace

// Each known length is the five fixed bytes plus the data: one register number makes 6, the nine
// data bytes of kSelection make 14.
int RequiredLength(quint8 kind) {
  // The frame lengths of the link's kinds; a longer frame of a device kind is
  // the device's to judge.
  switch (kind) {
    case kSelection: return 14;
    case kSelectionQuery: return 5;
    case kScreenSelectResponse: return 20;
    case kFullScreen: return 5;
    case kRegisterSet: return 6;
    case kRegisterRecall: return 6;
    case kQuit: return 5;
    case kSelectionRequest: return 5;
    case kBusySignal: return 5;
    case kNoKind: return 5;
    case kSelectionPrefs: return 10;
    case kAppShowPrefsWindow: return 5;
    default: return 0;
  }
}

QByteArray Frame(const QByteArray& payload) {
  if (payload.size() > kMaxPayloadLength) return QByteArray();
  QByteArray frame;
  frame.reserve(payload.size() + kFrameOverhead);
  frame.append(static_cast<char>(payload.size() + kFrameOverhead));
  frame.append(payload);
  // The checksum covers the length byte too, so it comes last: payload 01 01 F0 gives 05 01 01 F0,
  // which sums to F7, and 09 completes it.
  frame.append(static_cast<char>(MemoryBlockOperations::CalculateMBChecksum(frame)));
  return frame;
}

QByteArray KindPayload(quint8 kind, const QByteArray& data) {
  QByteArray payload;
  payload.reserve(data.size() + 3);
  payload.append(static_cast<char>(kProtocol));
  payload.append(static_cast<char>(kTarget));
  payload.append(static_cast<char>(kind));
  payload.append(data);
  return payload;
}

QByteArray KindFrame(quint8 kind, const QByteArray& data) { return Frame(KindPayload(kind, data)); }

bool ChecksumOk(const QByteArray& frame) {
  if (frame.isEmpty()) return false;
  quint8 sum = 0;
  for (const char byte : frame) sum = static_cast<quint8>(sum + static_cast<quint8>(byte));
  return sum == 0;
}

quint8 KindOf(const QByteArray& frame) {
  return frame.size() > kKindOffset ? static_cast<quint8>(frame.at(kKindOffset)) : quint8(kNoKind);
}

void FrameSplitter::append(const QByteArray& bytes) { buffer.append(bytes); }

FrameSplitter::Status FrameSplitter::next(QByteArray& frame) {
  if (buffer.isEmpty()) return Status::Incomplete;
  const quint8 length = static_cast<quint8>(buffer.at(kLengthOffset));
  if (length < kMinFrameLength) {
    // Without a usable length the next frame's start is unknown, and so is
    // every later one: nothing buffered can be trusted.
    lastBadLength = length;
    lastDropped = buffer.size();
    buffer.clear();
    return Status::BadLength;
  }
  // The buffer is left as it is, so the same length byte is read again after the next append().
  if (buffer.size() < length) return Status::Incomplete;
  frame = buffer.first(length);
  buffer.remove(0, length);
  return Status::Frame;
}

FrameReader::FrameReader(const QByteArray& frame) : frame(frame) {
  // The length byte bounds the fields as much as the bytes held do.
  const qsizetype length = frame.isEmpty() ? 0 : static_cast<quint8>(frame.at(kLengthOffset));
  // L = 14 with 14 bytes held gives end 13, so data runs from 4 to 12; an empty frame gives -1 and
  // no field fits.
  end = std::min(length, frame.size()) - 1;
}

bool FrameReader::take(qsizetype count) {
  // A field may end right before the checksum (index + count == end). A miss closes the reader for
  // good, so a smaller field after it is not read from the wrong place.
  if (!fits || index + count > end) {
    fits = false;
    return false;
  }
  return true;
}

quint8 FrameReader::GetByte() {
  if (!take(1)) return 0;
  return static_cast<quint8>(frame.at(index++));
}

qint16 FrameReader::GetShort() {
  if (!take(kShortBytes)) return 0;
  const qint16 value = MemoryBlockOperations::GetShortFromMB(index, frame);
  index += kShortBytes;
  return value;
}

quint32 FrameReader::GetColor() {
  if (!take(kColorBytes)) return 0;
  const quint32 value = MemoryBlockOperations::GetColorFromMB(index, frame);
  index += kColorBytes;
  return value;
}

QByteArray FrameReader::GetBytes(qsizetype count) {
  // A negative count would pass take() and move index backwards, so it is refused first.
  if (count < 0 || !take(count)) return QByteArray();
  const QByteArray bytes = frame.mid(index, count);
  index += count;
  return bytes;
}

}  // namespace IpcFrame
