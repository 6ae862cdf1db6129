// The Vantor co-processor's messages (command 128 with a sub-command).
#include "KVMessageReader.h"
#include "Korvel.h"
#include "KorvelHost.h"
#include "core/HalvCore.h"

namespace {
// Labels short messages here and is also the first byte of the request GoToKernel sends.
constexpr quint8 kCmdVantor = 128;
// Sub-commands: a request's answer carries the request plus 1.
constexpr quint8 kSubNotice = 2;
constexpr quint8 kSubGoKernel = 16;
constexpr quint8 kSubGoKernelAck = 17;
constexpr quint8 kSubHeaderReply = 65;
constexpr quint8 kSubGoBootAck = 241;
constexpr quint8 kSubResetAck = 243;
// The whole one-byte message for a device without the co-processor.
constexpr char kCmdGoKernel = 86;
// The header reply's texts sit in 16-byte fields.
constexpr qint64 kSerialOffset = 3;
// Counted from the start of the frame, where length, command and sub-command take 0 to 2: 3 + 16 =
// 19, and 19 + 16 = 35.
constexpr qint64 kSwVersionOffset = 19;
constexpr qint64 kHwVersionOffset = 35;

QString state(qint64 value) { return QString::number(value); }
}  // namespace

// Dispatches on the sub-command. The acknowledgements of the firmware steps reach the host only
// while commControlState is kStateFirmware.
void Korvel::vantorMessageHandler(const QByteArray& frame) {
  KVMessageReader reader(frame);
  const quint8 sub = reader.GetByte();
  if (!reader.ok()) return LogShortMessage(kCmdVantor, frame);
  // Keeps the device alive through the host calls below, whatever they release.
  const std::shared_ptr<Korvel> self = shared_from_this();

  switch (sub) {
    case kSubNotice:
      Host().UpdateKVListItem(self);
      bootProgress = 0;
      break;
    case kSubResetAck:
      if (commControlState == kStateFirmware) {
        Host().ResetAckReceived(self);
      } else {
        HalvCore::Log(3, QStringLiteral("Unexpected Vantor Reset Ack Received in CCS:") + state(commControlState));
        commControlState = kStateIdle;
      }
      break;
    case kSubHeaderReply: {
      // A header nobody is waiting for is dropped, and the state falls back to idle.
      if (commControlState != kStateWaitVantorHeader) {
        commControlState = kStateIdle;
        break;
      }
      // Each text starts at its own field; one without a zero runs on into the next.
      KVMessageReader serialField(frame, kSerialOffset);
      KVMessageReader swField(frame, kSwVersionOffset);
      KVMessageReader hwField(frame, kHwVersionOffset);
      const QString serial = serialField.GetString();
      const QString sw = swField.GetString();
      const QString hw = hwField.GetString();
      // All three texts are read into locals first, so a frame that is too short leaves the stored
      // serial number and versions untouched.
      if (!serialField.ok() || !swField.ok() || !hwField.ok()) return LogShortMessage(kCmdVantor, frame);
      vantorSerialNumber = serial;
      vantorSWVersion = sw;
      vantorHWVersion = hw;
      HalvCore::Log(0, QStringLiteral("Vantor Header Received: ") + vantorSerialNumber + QStringLiteral(" - ") +
                           vantorSWVersion + QStringLiteral(", ") + vantorHWVersion);
      commControlState = kStateAskSystemInfo;
      break;
    }
    case kSubGoKernelAck:
      if (commControlState == kStateFirmware) {
        HalvCore::Log(1, QStringLiteral("vantorMessageHandler(): VANTOR_KV_GOKERNEL_ACK Received"));
        Host().GoKernelAckReceived(self);
      } else {
        HalvCore::Log(3, QStringLiteral("Unexpected VANTOR_KV_GOKERNEL_ACK Received in CCS:") +
                             state(commControlState));
        commControlState = kStateIdle;
      }
      break;
    case kSubGoBootAck:
      // Outside the firmware state this acknowledgement is ignored and the state stays, whereas
      // the other two log it and go idle.
      if (commControlState == kStateFirmware) {
        HalvCore::Log(1, QStringLiteral("vantorMessageHandler(): VANTOR_GO_BOOT_ACK"));
        Host().GoKBootAckReceived(self);
      }
      break;
    default:
      HalvCore::Log(3, QStringLiteral("vantorMessageHandler(): Unknown Vantor Command ") + QString::number(sub));
      break;
  }
}

// Only queues the request and leaves commControlState alone. With a co-processor the message is
// 128, 16 and its answer carries 17, which vantorMessageHandler passes on only in kStateFirmware,
// so that state must be set by the time it arrives.
void Korvel::GoToKernel() {
  HalvCore::Log(1, QStringLiteral("KV.GoToKernel() ") + name);
  if (hasVantor) {
    QByteArray message;
    message.append(static_cast<char>(kCmdVantor));
    message.append(static_cast<char>(kSubGoKernel));
    SendKVMsg(0, message);
  } else {
    SendKVMsg(0, QByteArray(1, kCmdGoKernel));
  }
}
