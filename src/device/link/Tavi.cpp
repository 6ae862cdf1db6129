#include "Tavi.h"

#include "core/Exceptions.h"
#include "core/HalvCore.h"
#include "core/IpcFrame.h"
#include "core/MemoryBlockOperations.h"
#include "device/link/Korvel.h"
#include "device/link/KorvelHost.h"

using MemoryBlockOperations::GetShortFromMB;

Tavi::Tavi(const std::shared_ptr<Korvel>& device) : mowner(device) {}

QByteArray Tavi::MakeControlBlock(quint8 kind, const QByteArray& data) { return IpcFrame::KindFrame(kind, data); }

void Tavi::ReceiveControlBlock(const QByteArray& block) {
  const auto device = owner();
  KorvelHost& host = Host();
  const auto active = host.ActiveTavi();
  // Framepicker sees every block of the device it edits, whatever its kind,
  // and matches the device by serial number, not by object.
  if (device && active && active->serialNumber == device->serialNumber) {
    try {
      host.SendTaviMsg(block, false);
      framepickerMissingLogged = false;
    } catch (const NilObjectException&) {
      // The device sends several blocks a second; one line says it until
      // Framepicker is there again.
      if (!framepickerMissingLogged)
        HalvCore::Log(3, QStringLiteral("Tavi.ReceiveControlBlock(): Framepicker is not connected"));
      framepickerMissingLogged = true;
    }
  }
  if (block.isEmpty()) return;
  const QByteArray cb = MemoryBlockOperations::GetMemoryBlockPiece(block, 0, static_cast<quint8>(block.at(0)));
  const quint8 kind = cb.size() > kKindOffset ? static_cast<quint8>(cb.at(kKindOffset)) : 0xFF;
  switch (kind) {
    case kKindStatus:
      TakeStatus(cb);
      break;
    case kKindQuit:
      break;
    default:
      HalvCore::Log(3, QStringLiteral("Unknown IPC Message from Korvel Control"));
      break;
  }
}

void Tavi::TakeStatus(const QByteArray& block) {
  // A status too short for its fields has been forwarded; nothing beyond the
  // block is read and nothing of it is kept.
  if (block.size() < kStatusFieldsLength) {
    HalvCore::Log(3, QStringLiteral("Tavi.ReceiveControlBlock(): Selection status too short: ") +
                         QString::number(block.size()) + QStringLiteral(" bytes"));
    return;
  }
  cropLeft = GetShortFromMB(kCropLeftOffset, block);
  cropRight = GetShortFromMB(kCropRightOffset, block);
  cropTop = GetShortFromMB(kCropTopOffset, block);
  cropBottom = GetShortFromMB(kCropBottomOffset, block);
  aspect = static_cast<quint8>(block.at(kAspectOffset));
  screenWidth = GetShortFromMB(kScreenWidthOffset, block);
  screenHeight = GetShortFromMB(kScreenHeightOffset, block);
  if (!lastSelectionCB.isEmpty() && lastSelectionCB == block) return;
  if (!mmyControlScreenSelectionInd.isNull()) Host().SelectionStatusChanged(*this);
  lastSelectionCB = block;
}

void Tavi::SendSelection(qint64 left, qint64 right, qint64 top, qint64 bottom, qint64 aspectCode) {
  using MemoryBlockOperations::GetShortAsMemoryBlock;
  QByteArray data;
  data.append(GetShortAsMemoryBlock(left));
  data.append(GetShortAsMemoryBlock(right));
  data.append(GetShortAsMemoryBlock(top));
  data.append(GetShortAsMemoryBlock(bottom));
  data.append(static_cast<char>(aspectCode & 0xFF));
  QByteArray message = MakeControlBlock(kKindSelection, data);
  message.prepend(static_cast<char>(kCommandToDevice));
  if (const auto device = owner()) device->userSetControlQueue.append(message);
  HalvCore::Log(0, QStringLiteral("Put in queue."));
}
