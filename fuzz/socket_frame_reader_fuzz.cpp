// The socket frame reader that both ends of the Framepicker link share: the
// bytes of a connection arrive in reads of any size, are cut into frames by
// their length bytes, and each checked frame's fields are read as the
// handler of its kind reads them.
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/IpcFrame.h"

namespace {
// What the handlers of each kind read; a frame they accept holds every field.
void readFields(const QByteArray& frame) {
  IpcFrame::FrameReader reader(frame);
  const quint8 kind = IpcFrame::KindOf(frame);
  switch (kind) {
    case IpcFrame::kScreenSelectResponse:
      for (int i = 0; i < 4; ++i) reader.GetShort();
      reader.GetByte();
      reader.GetShort();
      reader.GetShort();
      reader.GetBytes(2);
      break;
    case IpcFrame::kSelectionPrefs:
      reader.GetByte();
      reader.GetColor();
      break;
    case IpcFrame::kSelection:
      for (int i = 0; i < 4; ++i) reader.GetShort();
      reader.GetByte();
      break;
    case IpcFrame::kRegisterSet:
    case IpcFrame::kRegisterRecall:
      reader.GetByte();
      break;
    default:
      reader.GetBytes(frame.size());
      break;
  }
  if (reader.ok() && IpcFrame::RequiredLength(kind) > frame.size() && kind != IpcFrame::kNoKind) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the reads the stream arrives in.
  const size_t readSize = data[0] % 64 + 1;
  IpcFrame::FrameSplitter splitter;
  for (size_t at = 1; at < size; at += readSize) {
    const size_t count = std::min(readSize, size - at);
    splitter.append(QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(count)));
    QByteArray frame;
    IpcFrame::FrameSplitter::Status status;
    while ((status = splitter.next(frame)) == IpcFrame::FrameSplitter::Status::Frame) {
      if (frame.isEmpty() || frame.size() != static_cast<quint8>(frame.at(0))) __builtin_trap();
      if (IpcFrame::ChecksumOk(frame)) readFields(frame);
    }
    // A bad length ends the connection; the rest of the input is the next one.
    if (status == IpcFrame::FrameSplitter::Status::BadLength && splitter.buffered() != 0) __builtin_trap();
  }
  return 0;
}
