// The dispatcher of incoming messages and the identification replies.
#include <QDir>
#include <QFileInfo>

#include "KVMessageReader.h"
#include "Korvel.h"
#include "KorvelHost.h"
#include "core/HalvCore.h"
#include "core/MemoryBlockOperations.h"

namespace {
// Wire codes that ParseIncoming switches on. The files with the other handlers repeat some of them
// as kCmd constants for LogShortMessage, so a changed code must be changed there too, or the log
// names the wrong command.
enum Command : quint8 {
  kNoticeHere = 2,
  kNoticeNack = 3,
  kUnsupported = 4,
  kProtocolVersion = 97,
  kHeader = 6,
  kVersion = 8,
  kRenameAck = 10,
  kMenuCount = 17,
  kMenuHeader = 19,
  kControlDef = 21,
  kValListItem = 23,
  kValue = 25,
  kString = 28,
  kSRecAck = 85,
  kGoKernelAck = 87,
  kResetAck = 89,
  kKernelHeader = 91,
  kEraseAck = 93,
  kDialogSetup = 102,
  kDialogResponse = 103,
  kControlBlock = 65,
  kConsoleText = 98,
  kVantor = 128,
};
// The version reply chooses the cache after this many state steps.
constexpr qint64 kCacheReadCountDown = 10;

QString state(qint64 value) { return QString::number(value); }
}  // namespace

// Picks the handler by command code alone. Whether a reply is expected at this moment is decided
// in the handlers, which compare commControlState with the wait state of their request and move it
// on to the next request. The discovery therefore advances through these replies, and a handler
// that leaves the state alone leaves the device waiting.
void Korvel::ParseIncoming(quint8 command, const QByteArray& message) {
  switch (command) {
    case kNoticeHere:
      HalvCore::Log(0, QStringLiteral("I Am Here"));
      break;
    case kNoticeNack:
      HalvCore::Log(0, QStringLiteral("NACK"));
      break;
    case kUnsupported:
      HandleUnsupported(message);
      break;
    case kProtocolVersion:
      HandleProtocolVersion(message);
      break;
    case kHeader:
      HandleHeader(message);
      break;
    case kVersion:
      HandleVersion(message);
      break;
    case kRenameAck:
      HandleRenameAck();
      break;
    case kMenuCount:
      HandleMenuCount(message);
      break;
    case kMenuHeader:
      HandleMenuHeader(message);
      break;
    case kControlDef:
      HandleControlDef(message);
      break;
    case kValListItem:
      HandleValListItem(message);
      break;
    case kValue:
      HandleValue(message);
      break;
    case kString:
      HandleString(message);
      break;
    // The four acknowledgements share one handler, which needs the command to tell them apart and
    // treats a code it does not list as the erase acknowledgement.
    case kSRecAck:
    case kGoKernelAck:
    case kResetAck:
    case kEraseAck:
      HandleFirmwareAck(command, message);
      break;
    case kKernelHeader:
      HandleKernelHeader(message);
      break;
    case kDialogSetup:
      HalvCore::Log(0, QStringLiteral("Modal Dialog Setup Received"));
      break;
    case kDialogResponse:
      HalvCore::Log(0, QStringLiteral("Modal Dialog Response Received"));
      break;
    case kControlBlock:
      HandleControlBlock(message);
      break;
    case kConsoleText:
      HandleConsoleText(message);
      break;
    case kVantor:
      vantorMessageHandler(message);
      break;
    default:
      // Commands the program does not know are no error.
      break;
  }
}

// Only logs, with the command in decimal and the whole frame in hex. It leaves commControlState
// alone, so a handler that returns through it stays in its wait state.
void Korvel::LogShortMessage(quint8 command, const QByteArray& message) {
  HalvCore::Log(3, QStringLiteral("ParseIncoming(): Message too short for its fields, dropped. Command: ") +
                       QString::number(command) + QStringLiteral(" Packet: ") +
                       MemoryBlockOperations::MemoryBlockAsHexString(message));
}

// The reply is not parsed for the request it refuses; the current wait state tells that. Each of
// the three optional queries has a fallback that lets the discovery go on, and in other states the
// refusal is only logged.
void Korvel::HandleUnsupported(const QByteArray&) {
  HalvCore::Log(3, QStringLiteral("Unsupported Message: ") + QString::number(kUnsupported));
  switch (commControlState) {
    // A refusal leads to the same kStateAskVersion that HandleControlBlock sets after a successful
    // query, but without creating myTavi.
    case kStateWaitInitialTavi:
      HalvCore::Log(1, QStringLiteral("Initial screen select query failed, this is not a Tavi"));
      commControlState = kStateAskVersion;
      break;
    case kStateWaitVantorHeader:
      HalvCore::Log(1, QStringLiteral("Vantor Header Req Failed, No Vantor Connected"));
      commControlState = kStateAskSystemInfo;
      break;
    case kStateWaitSystemInfo:
      HalvCore::Log(1, QStringLiteral("System Info Req Failed, Assume Version 1"));
      // A device that cannot report its protocol version counts as version 1 and rejoins the path
      // HandleProtocolVersion takes, at kStateAskHeader.
      protocolVersion = 1;
      commControlState = kStateAskHeader;
      break;
    default:
      break;
  }
}

// Accepted only while the system info request is open, so a late reply cannot send a device that
// is further along back to the header request.
void Korvel::HandleProtocolVersion(const QByteArray& message) {
  if (commControlState != kStateWaitSystemInfo) {
    HalvCore::Log(3, QStringLiteral("KV Unexpected Header Response, current CCS:") + state(commControlState));
    return;
  }
  KVMessageReader reader(message);
  const quint8 version = reader.GetByte();
  if (!reader.ok()) return LogShortMessage(kProtocolVersion, message);
  protocolVersion = version;
  commControlState = kStateAskHeader;
}

// Reads all three strings into locals before storing them, so a short message leaves the old
// identity whole. The fields are stored and the list is updated before the state is looked at: an
// unexpected header still refreshes the names, but does not move the state.
void Korvel::HandleHeader(const QByteArray& message) {
  KVMessageReader reader(message);
  const QString newModelNumber = reader.GetString();
  const QString newModelName = reader.GetString();
  const QString newName = reader.GetString();
  if (!reader.ok()) return LogShortMessage(kHeader, message);
  modelNumber = newModelNumber;
  modelName = newModelName;
  name = newName;
  HalvCore::Log(1, QStringLiteral("KV Header Response: ") + modelNumber + QStringLiteral(" - ") + modelName +
                       QStringLiteral(", ") + name);
  Host().UpdateKVList();
  switch (commControlState) {
    case kStateWaitHeader:
      commControlState = kStateAskInitialTavi;
      break;
    // The second use of the header reply: after a rename it brings the new name, and the device
    // goes to refresh instead of repeating the discovery.
    case kStateWaitRenameHeader:
      Host().UpdateKVList();
      commControlState = kStateRefresh;
      break;
    default:
      HalvCore::Log(3, QStringLiteral("KV Unexpected Header Response, current CCS:") + state(commControlState));
      break;
  }
}

// The branching point of the discovery: a device under update goes to the firmware engine, one
// with a cache file reads its menus from there, and the others are asked for their menu count.
void Korvel::HandleVersion(const QByteArray& message) {
  if (commControlState != kStateWaitVersion) {
    HalvCore::Log(3, QStringLiteral("KV Unexpected Version Response, current CCS:") + state(commControlState));
    return;
  }
  KVMessageReader reader(message);
  const QString newSwVersion = reader.GetString();
  const QString newHwVersion = reader.GetString();
  const QString newSerialNumber = reader.GetString();
  const QString newKernelFast = reader.GetString();
  if (!reader.ok()) return LogShortMessage(kVersion, message);
  swVersion = newSwVersion;
  hwVersion = newHwVersion;
  serialNumber = newSerialNumber;
  kernelFast = newKernelFast;
  HalvCore::Log(1, QStringLiteral("KV Version Response: ") + swVersion + QStringLiteral(", ") + hwVersion +
                       QStringLiteral(", ") + serialNumber + QStringLiteral("    FAST?!:") + kernelFast);

  // Runs after the new fields are stored, so the check and the host see this reply's serial
  // number. The early return keeps a device under update out of the menu discovery.
  if (IsUnderFirmwareUpdate()) {
    HalvCore::Log(1, QStringLiteral("This is the droid we're looking for!"));
    Host().TargetReacquired(shared_from_this());
    commControlState = kStateFirmware;
    return;
  }

  const QString cacheFile = MenuCacheFilePath();
  // An empty path, a missing file or a folder of that name all lead to asking the device itself.
  if (!cacheFile.isEmpty() && QFileInfo(cacheFile).isFile()) {
    waitCycleCount = kCacheReadCountDown;
    cachedMenu = true;
    commControlState = kStateReadMenuCache;
  } else {
    // Keeps the timeout count reached so far as the starting mark of the menu discovery.
    discoveryTimeOutsAtStart = waitCycleTimeOutCount;
    commControlState = kStateAskMenuCount;
  }
  Host().UpdateKVListItem(shared_from_this());
}

// The acknowledgement carries no name to store. The header is requested again, and HandleHeader
// takes the new name from that reply.
void Korvel::HandleRenameAck() {
  HalvCore::Log(1, QStringLiteral("New KV Name Accepted"));
  commControlState = kStateAskRenameHeader;
}
