// The firmware acknowledgements, the kernel header, the dialog notices, the
// control block and the console text.
#include "KVMessageReader.h"
#include "Korvel.h"
#include "KorvelHost.h"
#include "Tavi.h"
#include "core/HalvCore.h"
#include "core/MemoryBlockOperations.h"

namespace {
// The erase acknowledgement has no constant here because HandleFirmwareAck handles it as the
// default case.
constexpr quint8 kCmdSRecAck = 85;
constexpr quint8 kCmdGoKernelAck = 87;
constexpr quint8 kCmdResetAck = 89;
constexpr quint8 kCmdKernelHeader = 91;
constexpr quint8 kCmdControlBlock = 65;
// The inner control block starts right after the command byte.
constexpr qint64 kInnerBlockOffset = 2;

QString state(qint64 value) { return QString::number(value); }
}  // namespace

// During an update the acknowledgements go straight to the host's firmware engine and
// commControlState is not changed here.
void Korvel::HandleFirmwareAck(quint8 command, const QByteArray& message) {
  const std::shared_ptr<Korvel> self = shared_from_this();
  if (commControlState == kStateFirmware) {
    switch (command) {
      // The only acknowledgement whose content is read: its code byte goes to the engine. If the
      // byte is missing, the engine is not called.
      case kCmdSRecAck: {
        KVMessageReader reader(message);
        const quint8 code = reader.GetByte();
        if (!reader.ok()) return LogShortMessage(command, message);
        Host().SRecAckReceived(self, code);
        break;
      }
      case kCmdGoKernelAck:
        Host().GoKernelAckReceived(self);
        break;
      case kCmdResetAck:
        Host().ResetAckReceived(self);
        break;
      // ParseIncoming sends four codes here, so what remains is the erase acknowledgement. A fifth
      // code added there would land here too and needs its own case.
      default:
        Host().EraseAckReceived(self);
        break;
    }
    return;
  }
  // Outside an update an acknowledgement is a protocol surprise: idle.
  switch (command) {
    case kCmdSRecAck:
      HalvCore::Log(3, QStringLiteral("Unexpected S Record Ack Receivedin CCS:") + state(commControlState));
      Host().SetProgress(QString());
      break;
    case kCmdGoKernelAck:
      HalvCore::Log(3, QStringLiteral("Unexpected Go Kernel Ack Received (KV now in kernel?!)"));
      break;
    case kCmdResetAck:
      HalvCore::Log(3, QStringLiteral("Unexpected Reset Ack Received in CCS:") + state(commControlState));
      break;
    default:
      HalvCore::Log(3, QStringLiteral("Unexpected Erase Ack Received in CCS:") + state(commControlState));
      break;
  }
  commControlState = kStateIdle;
}

// Accepted in any state, as a device may turn up in its kernel unasked. The kernel sends no model
// or name, so fixed texts and the kernel version fill those fields for the device list.
void Korvel::HandleKernelHeader(const QByteArray& message) {
  KVMessageReader reader(message);
  const QString newKernelVersion = reader.GetString();
  const QString newHwVersion = reader.GetString();
  const QString newSerialNumber = reader.GetString();
  if (!reader.ok()) return LogShortMessage(kCmdKernelHeader, message);
  kernelVersion = newKernelVersion;
  hwVersion = newHwVersion;
  serialNumber = newSerialNumber;
  HalvCore::Log(1, QStringLiteral("Kernel Header Response Received - Kernel: ") + kernelVersion +
                       QStringLiteral(" HW: ") + hwVersion + QStringLiteral(" SN: ") + serialNumber);
  modelNumber = QStringLiteral("Kernel");
  modelName = kernelVersion;
  name = QStringLiteral("Korvel in Kernel");
  inKernel = true;
  const std::shared_ptr<Korvel> self = shared_from_this();
  Host().UpdateKVListItem(self);
  HalvCore::Log(1, QStringLiteral("KV Header Response: ") + modelNumber + QStringLiteral(" - ") + modelName +
                       QStringLiteral(", ") + name);

  // This object already belongs to the update, so the host is told and the state is not written
  // again.
  if (commControlState == kStateFirmware) {
    Host().TargetReacquired(self);
  } else if (IsUnderFirmwareUpdate()) {
    // The device restarted into its kernel during an update and was found
    // again as a new device object.
    Host().TargetReacquired(self);
    commControlState = kStateFirmware;
  } else {
    // Without an update there is nothing to ask of a kernel, so the menu discovery is not started.
    commControlState = kStateIdle;
  }
}

// Unwraps a block that has its own length and checksum. Both are tested before the state is
// considered, so a bad checksum puts the device in idle whatever it was waiting for, while a bad
// length is only logged.
void Korvel::HandleControlBlock(const QByteArray& message) {
  KVMessageReader reader(message);
  const quint8 n = reader.GetByte();
  const quint8 protocol = reader.GetByte();
  const quint8 target = reader.GetByte();
  // The inner block, checksum included, must lie inside the received frame.
  if (!reader.ok() || n == 0 || kInnerBlockOffset + n > FrameFieldsEnd(message)) {
    return LogShortMessage(kCmdControlBlock, message);
  }
  // n counts the checksum as its last byte. With n = 5 the block is message bytes 2 to 6, the sum
  // covers the first four and is compared with byte 6. A zero n had to be refused above, since n -
  // 1 would be negative.
  const QByteArray inner = message.mid(kInnerBlockOffset, n);
  const quint8 innerChecksum = MemoryBlockOperations::CalculateMBChecksum(inner.first(n - 1));
  // The cast matters where char is signed: a byte of 0x90 would read as -112 and never equal the
  // computed 144.
  if (innerChecksum != static_cast<quint8>(inner.at(n - 1))) {
    HalvCore::Log(3, QStringLiteral("Bad Control Block Data Checksum, entering IDLE"));
    commControlState = kStateIdle;
    return;
  }

  switch (commControlState) {
    case kStateWaitInitialTavi:
      // A mismatch in protocol or target is no failure of the device: it goes on to the version
      // request as an ordinary Korvel, with no myTavi created.
      if (protocol != Tavi::kProtocol) {
        HalvCore::Log(3, QStringLiteral("KV did not understand CB protocol V1, and cannot be a Tavi!"));
        commControlState = kStateAskVersion;
        return;
      }
      if (target != Tavi::kTarget) {
        HalvCore::Log(3, QStringLiteral("KV does not understand CB target Tavi, and cannot be a Tavi."));
        commControlState = kStateAskVersion;
        return;
      }
      // The order counts: the relay has the new Tavi in its list, and the state has moved on,
      // before the first block is handed over.
      myTavi = std::make_shared<Tavi>(shared_from_this());
      Host().RegisterTavi(myTavi);
      HalvCore::Log(1, QStringLiteral("Initial screen select successful, this is a Tavi"));
      commControlState = kStateAskVersion;
      myTavi->ReceiveControlBlock(inner);
      break;
    case kStateWaitTaviStatus:
    case kStateWaitUserChange:
      if (myTavi) {
        myTavi->ReceiveControlBlock(inner);
      } else {
        // A relayed selection answered by a device that never passed the
        // initial query: there is no selection state to take it.
        HalvCore::Log(3, QStringLiteral("Control block dropped: this Korvel has no screen selection, CCS:") +
                             state(commControlState));
      }
      // Set after the block is handled, with or without a myTavi, so an answer that nobody can
      // take does not leave the device waiting.
      commControlState = kStateRefresh;
      waitCycleCount = 0;
      break;
    // In other states a well-formed block is ignored without a log entry.
    default:
      break;
  }
}

// The frame is logged in any case, but reaches the host only while the device has a console
// window; text that arrives earlier is not kept here for later. The host gets the whole message,
// not just its text.
void Korvel::HandleConsoleText(const QByteArray& message) {
  HalvCore::Log(0, QStringLiteral("rcv console: ") + MemoryBlockOperations::MemoryBlockAsHexString(message));
  if (!myConsoleWindow.isNull()) Host().ConsoleText(*this, message);
}
