// The byte level of the link: the frame, the two outgoing queues, the read
// step with its length and checksum checks, the field readers, and the
// blocks with which user changes reach the device.
#include <algorithm>

#include "KVHID.h"
#include "Korvel.h"
#include "KorvelHost.h"
#include "core/Exceptions.h"
#include "core/HalvCore.h"
#include "core/MemoryBlockOperations.h"

using MemoryBlockOperations::MemoryBlockAsHexString;

namespace {
// Commands whose messages the device does not answer.
constexpr quint8 kCommandIdle = 1;
constexpr quint8 kCommandConsole = 98;
// First bytes of the blocks that SetControl and Rename build. SendKVMsg finds them outside the two
// unanswered commands and so marks them as awaiting an answer.
constexpr quint8 kCommandSetValue = 26;
constexpr quint8 kCommandSetString = 29;
constexpr quint8 kCommandRename = 9;
// Length byte and checksum around every block on the wire; report id before it.
constexpr qint64 kFrameOverhead = 2;
// Kept apart from kFrameOverhead because Frame does not write this byte; it only reduces the room
// in MaxBlockLength.
constexpr qint64 kReportIdBytes = 1;
// Rest ticks after a write, by timing class.
constexpr qint64 kRestFast = 2;
constexpr qint64 kRestNone = 0;
constexpr qint64 kRestDefault = 15;

// Any text other than "Success", an empty one included, counts as an error, and PopMsgQueue and
// HIDManager close the link on it.
bool isSuccess(const QString& error) { return error.compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0; }
}  // namespace

// Only queues; PopMsgQueue does the writing. A positive n takes the first n bytes, while 0 or less
// takes the whole block. Unless the caller says otherwise, the first byte decides whether an
// answer is awaited.
void Korvel::SendKVMsg(qint64 n, const QByteArray& block, std::optional<bool> awaitsAnswer) {
  const QByteArray message = n > 0 ? MemoryBlockOperations::GetMemoryBlockPiece(block, 0, n) : block;
  bool awaits = true;
  if (awaitsAnswer) {
    awaits = *awaitsAnswer;
  } else if (!message.isEmpty()) {
    const quint8 command = static_cast<quint8>(message.at(0));
    awaits = command != kCommandIdle && command != kCommandConsole;
  }
  // The two lists run in parallel, so a message and its flag must be added together; PopMsgQueue
  // trusts the flags only while both sizes match.
  messageQueue.append(message);
  messageAwaitsAnswer.append(awaits);
  ++commCountOut;
}

// Goes past the queue and writes at once, as a message without an answer. On a failed write it
// sets writeError and returns false but leaves the link open, unlike PopMsgQueue, and it sets no
// rest ticks.
bool Korvel::WriteKVMsgNow(qint64 n, const QByteArray& block) {
  const QByteArray message = n > 0 ? MemoryBlockOperations::GetMemoryBlockPiece(block, 0, n) : block;
  if (simulated || korvelStatus != kStatusAlive || !myHID) return false;
  if (message.isEmpty() || message.size() > MaxBlockLength()) {
    HalvCore::Log(3, QStringLiteral("WriteKVMsgNow(): Message does not fit a report, not sent: ") +
                         QString::number(message.size()) + QStringLiteral(" bytes"));
    return false;
  }
  if (myHID->Write(Frame(message), false) == -1) {
    HalvCore::Log(3, QStringLiteral("WriteKVMsgNow(): USB Write Error!"));
    myHID->writeError = true;
    return false;
  }
  ++commCountOut;
  return true;
}

QByteArray Korvel::Frame(const QByteArray& block) {
  QByteArray frame;
  frame.reserve(block.size() + kFrameOverhead);
  // The length counts itself and the checksum: a block of 3 bytes gives 5. It must be in place
  // before the checksum is calculated, since the checksum covers it.
  frame.append(static_cast<char>((block.size() + kFrameOverhead) % 256));
  frame.append(block);
  frame.append(static_cast<char>(MemoryBlockOperations::CalculateMBChecksum(frame)));
  return frame;
}

// With a report length of 65 there is room for 65 - 1 - 2 = 62 bytes, unless kMaxBlockLength is
// smaller. Without a device or a positive report length the constant alone applies.
qint64 Korvel::MaxBlockLength() const {
  qint64 limit = kMaxBlockLength;
  const qint64 reportLength = myHID ? myHID->inputReportLength() : -1;
  if (reportLength > 0) limit = std::min(limit, reportLength - kReportIdBytes - kFrameOverhead);
  return limit;
}

// Handles at most one message per call. True means the head was consumed, which includes a pause
// or a dropped message; false means the queue was empty or the link was closed on an error.
bool Korvel::PopMsgQueue() {
  if (messageQueue.isEmpty()) return false;
  // Messages queued past SendKVMsg carry no flag and count as awaiting one.
  const bool awaitsAnswer = messageAwaitsAnswer.size() == messageQueue.size() ? messageAwaitsAnswer.first() : true;
  const auto dropHead = [this] {
    messageQueue.removeFirst();
    if (!messageAwaitsAnswer.isEmpty()) messageAwaitsAnswer.removeFirst();
  };
  // A reference into the queue, not a copy: dropHead ends its life, so each path drops the head
  // only after its last use of block.
  const QByteArray& block = messageQueue.first();

  // The firmware update waits by queuing the pause block: one tick, no write.
  if (block == kPauseBlock) {
    dropHead();
    return true;
  }
  // The queue still drains without a live device, one message per call, as if each had been sent.
  if (simulated || korvelStatus != kStatusAlive || !myHID) {
    dropHead();
    return true;
  }
  // A block the report cannot carry is the sender's mistake, not the
  // device's: it goes, the link stays.
  if (block.size() > MaxBlockLength()) {
    HalvCore::Log(3, QStringLiteral("PopMsgQueue(): Message too long for a report, dropped: ") +
                         QString::number(block.size()) + QStringLiteral(" bytes: ") + MemoryBlockAsHexString(block));
    dropHead();
    return true;
  }

  const QString error = myHID->Error();
  if (!isSuccess(error)) {
    HalvCore::Log(3, QStringLiteral("PopMsgQueue(): USB Error Before Write: ") + error);
    myHID->writeError = true;
    Close(true);
    return false;
  }
  if (myHID->Write(Frame(block), awaitsAnswer) == -1) {
    HalvCore::Log(3, QStringLiteral("PopMsgQueue(): USB Write Error!"));
    myHID->writeError = true;
    Close(true);
    return false;
  }
  sendWaitCycles = 0;
  // The timing class sets the rest after this write: 2 ticks, none, or 15 for any class not named
  // here.
  switch (USBCommVersion) {
    case kTimingPid2048:
    case kTimingKernelGood:
      commSkip = kRestFast;
      break;
    case kTimingEnhanced:
      commSkip = kRestNone;
      break;
    default:
      commSkip = kRestDefault;
      break;
  }
  dropHead();
  return true;
}

// Moves the oldest user change to the end of the outgoing queue; false tells the caller there was
// none.
bool Korvel::PopUserSetCntlQueue() {
  if (userSetControlQueue.isEmpty()) return false;
  SendKVMsg(0, userSetControlQueue.takeFirst());
  return true;
}

void Korvel::ClearUserSetCntlQueue() { userSetControlQueue.clear(); }

// True means a report was read, even if ReceiveData then rejected it. An empty read returns false
// and leaves the link open; a USB error or a missing HID object closes it.
bool Korvel::HIDManager() {
  if (!myHID) return false;
  const auto lose = [this] {
    // Taken before Close, because Close may release the last other reference; this one keeps the
    // object alive until RemoveKorvel has returned.
    const std::shared_ptr<Korvel> self = weak_from_this().lock();
    Close(true);
    // Close removes the device too; a second removal passes over it.
    if (self) Host().RemoveKorvel(self);
  };

  const QString error = myHID->Error();
  if (!isSuccess(error)) {
    HalvCore::Log(3, QStringLiteral("HIDManager(): USB Read Error: ") + error);
    lose();
    return false;
  }
  QByteArray report;
  try {
    report = myHID->Read();
  } catch (const NilObjectException&) {
    HalvCore::Log(3, QStringLiteral("HIDManager(): Self.myHID.Read() NilObjectException"));
    lose();
    return false;
  }
  if (report.isEmpty()) return false;
  ReceiveData(report);
  return true;
}

// The value that brings the whole frame to a multiple of 256. For a frame of length 3 with command
// 86, the sum is 3 + 86 = 89 and the checksum 167. The checksum byte itself stays out of the sum.
quint8 Korvel::CalculateChecksum(const QByteArray& block) {
  if (block.isEmpty()) return 0;
  const qint64 length = static_cast<quint8>(block.at(0));
  const qint64 end = std::min<qint64>(length - 1, block.size());
  unsigned sum = 0;
  for (qint64 i = 0; i < end; ++i) sum += static_cast<quint8>(block.at(i));
  // The outer remainder turns 256 into 0 when the sum is already a multiple of 256.
  return static_cast<quint8>((256 - (sum % 256)) % 256);
}

void Korvel::ReceiveData(const QByteArray& report) {
  if (korvelStatus != kStatusAlive) {
    HalvCore::Log(4, QStringLiteral("Received mesage after death?"));
    return;
  }
  const qint64 length = report.isEmpty() ? 0 : static_cast<quint8>(report.at(0));
  // A length the report does not hold is as bogus as one over 64.
  if (length == 0 || length > kMaxFrameLength || length > report.size()) {
    HalvCore::Log(3, QStringLiteral("Received bogus message-length of : ") + QString::number(length));
    HalvCore::Log(3, QStringLiteral("Bad Packet: ") + MemoryBlockAsHexString(report));
    return;
  }
  const quint8 command = report.size() > 1 ? static_cast<quint8>(report.at(1)) : 0;
  // The frame may be shorter than the report, so the checksum sits at length - 1, not at the
  // report's end. The check above keeps that index inside the report. A length of 1 fails here:
  // the byte received is 1, the expected checksum 0.
  const quint8 received = static_cast<quint8>(report.at(length - 1));
  const quint8 expected = CalculateChecksum(report);
  if (received == expected) {
    ParseIncoming(command, report);
  } else {
    HalvCore::Log(3, QStringLiteral("Bad Packet Received, Bad Checksum ") + QString::number(received) +
                         QStringLiteral(" Should be: ") + QString::number(expected));
    HalvCore::Log(3, QStringLiteral("Bad Packet: ") + MemoryBlockAsHexString(report));
  }
  // Counts frames with a bad checksum too, but not those turned away for their length.
  ++commCountIn;
}

// Index just past the last field byte, which is where the checksum sits: a length of 7 gives 6. It
// never exceeds the block and is 0 for a length of 0.
qint64 Korvel::FrameFieldsEnd(const QByteArray& block) {
  if (block.isEmpty()) return 0;
  const qint64 length = static_cast<quint8>(block.at(0));
  return std::max<qint64>(0, std::min<qint64>(length - 1, block.size()));
}

// Like the two readers below, returns the index of the next field, or 0 on failure; a success is
// at least 1. Callers must test for 0, since as an index it would point at the length byte. On
// failure out keeps its old value.
qint64 Korvel::GetByte(qint64 index, const QByteArray& block, quint8& out) {
  if (index < 0 || index + 1 > FrameFieldsEnd(block)) return 0;
  out = static_cast<quint8>(block.at(index));
  return index + 1;
}

qint64 Korvel::GetShort(qint64 index, const QByteArray& block, qint16& out) {
  if (index < 0 || index + 2 > FrameFieldsEnd(block)) return 0;
  // High byte first, then signed: bytes 1 and 44 give 300, 255 and 255 give -1.
  out = static_cast<qint16>((static_cast<quint8>(block.at(index)) << 8) | static_cast<quint8>(block.at(index + 1)));
  return index + 2;
}

qint64 Korvel::GetString(qint64 index, const QByteArray& block, QString& out) {
  out.clear();
  const qint64 end = FrameFieldsEnd(block);
  if (index < 0) return 0;
  for (qint64 i = index; i < end; ++i) {
    const quint8 byte = static_cast<quint8>(block.at(i));
    if (byte == 0) {
      out = QString::fromLatin1(block.constData() + index, i - index);
      return i + 1;
    }
  }
  // Without a terminating zero the caller still gets the text up to the checksum, but the 0
  // returned marks it as unfinished.
  if (index < end) out = QString::fromLatin1(block.constData() + index, end - index);
  return 0;
}

// Puts a block of fixed length on the user queue, from where PopUserSetCntlQueue passes it on. If
// both a value and a text are given, the value wins; with neither, or with too long a text,
// nothing is queued.
void Korvel::SetControl(qint64 controlNumber, std::optional<qint64> value, std::optional<QString> valueString,
                        qint64 mode) {
  QByteArray block(kSetControlBlockLength, '\0');
  if (value) {
    block[0] = static_cast<char>(kCommandSetValue);
    block[1] = static_cast<char>(controlNumber);
    block[2] = static_cast<char>(HalvCore::WriteDouble(*value, 0));
    block[3] = static_cast<char>(HalvCore::WriteDouble(*value, 1));
    block[4] = static_cast<char>(mode);
  } else if (valueString) {
    const QByteArray text = MemoryBlockOperations::StringToBytes(*valueString);
    // The text and its terminating zero must lie inside the block.
    if (text.size() > kMaxSetStringBytes) {
      HalvCore::Log(3, QStringLiteral("SetControl() Text too long for Control #: ") + QString::number(controlNumber) +
                           QStringLiteral(" (") + QString::number(text.size()) + QStringLiteral(" bytes)"));
      return;
    }
    block[0] = static_cast<char>(kCommandSetString);
    block[1] = static_cast<char>(controlNumber);
    // No terminator is written: the block was filled with zeros, and the length check leaves room
    // for one after the text.
    std::copy(text.cbegin(), text.cend(), block.begin() + 2);
  } else {
    HalvCore::Log(3, QStringLiteral("SetControl() No valid value or valueString."));
    return;
  }
  userSetControlQueue.append(block);
}

// Goes straight to the outgoing queue, not through the user queue. A name that is too long is
// refused before the state changes, so the link does not wait for a header that was never asked
// for.
void Korvel::Rename(const QString& newName) {
  const QByteArray text = MemoryBlockOperations::StringToBytes(newName);
  if (text.size() > kMaxNameBytes) {
    HalvCore::Log(3, QStringLiteral("Rename() Name too long: ") + QString::number(text.size()) +
                         QStringLiteral(" bytes"));
    return;
  }
  QByteArray message;
  message.reserve(text.size() + 2);
  message.append(static_cast<char>(kCommandRename));
  message.append(text);
  message.append('\0');
  commControlState = kStateWaitRenameHeader;
  // The 2 stands for the command byte and the terminating zero: a name of 5 bytes makes a message
  // of 7.
  SendKVMsg(text.size() + 2, message);
}

void Korvel::ResumeOperation() {
  // A device whose model is "Kernel", in any case, keeps its state and is not sent back to
  // refreshing.
  if (modelNumber.compare(QLatin1String("Kernel"), Qt::CaseInsensitive) == 0) return;
  commControlState = kStateRefresh;
  if (!menuContainer.isNull()) Host().EnablePanel(*this);
}

// shared_from_this needs a device already held by a shared_ptr.
void Korvel::UpdateSoftware(const QString& file) { Host().InitUpgrade(shared_from_this(), file); }

void Korvel::SendConsoleCommand(const QString&) {}
