#include "FramepickerIPC.h"

#include <QLocalSocket>

#include "core/Exceptions.h"
#include "core/MemoryBlockOperations.h"
#include "device/link/Korvel.h"

namespace FramepickerIPC {

namespace {
constexpr int kKindOffset = 3;
constexpr char kControlBlockCommand = 64;
}  // namespace

void ReceiveTaviMsg(const QByteArray& bytes) {
  const auto device = activeTavi.lock();
  if (!device || bytes.size() <= kKindOffset) return;
  switch (static_cast<quint8>(bytes.at(kKindOffset))) {
    case kKindSelection:
    case kKindStatusRequest:
    case kKindFullScreen:
    case kKindStoreRegister:
    case kKindRecallRegister:
      device->userSetControlQueue.append(QByteArray(1, kControlBlockCommand) + bytes);
      break;
    case kKindAskStatus:
      device->SendTaviSelectionReq();
      break;
    default:
      break;
  }
}

void SendTaviMsg(const QByteArray& block, bool framed) {
  if (!Talk) throw NilObjectException("FramepickerIPC.SendTaviMsg: no connection to Framepicker");
  QByteArray bytes = block;
  if (framed) {
    bytes.prepend(static_cast<char>((block.size() + 2) % 256));
    bytes.append(static_cast<char>(MemoryBlockOperations::CalculateMBChecksum(bytes)));
  }
  Talk->flush();
  Talk->write(bytes);
  Talk->flush();
}

void QuitSelectionHelperApp() {}

}  // namespace FramepickerIPC
