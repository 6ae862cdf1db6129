// The link's messages: start-up, what goes to Framepicker and what comes from it.
#include "FramepickerIPC.h"

#include <QDir>
#include <QLocalSocket>

#include "FramepickerBuffers.h"
#include "SelectionLinkHost.h"
#include "core/Exceptions.h"
#include "core/HalvCore.h"
#include "core/MemoryBlockOperations.h"
#include "core/PrefManager.h"
#include "device/link/Korvel.h"
#include "device/link/Tavi.h"
#include "platform/Paths.h"
#include "platform/Screens.h"

namespace FramepickerIPC {

// Built at the first call and kept for the whole run, so a frame cut in two by one read is
// completed by the next. The launch code clears it for each new connection, lest an old half frame
// be joined to new bytes.
IpcFrame::FrameSplitter& incoming() {
  static IpcFrame::FrameSplitter splitter;
  return splitter;
}
// SendTaviMsg fills this while the socket is connecting; the launch code hands it over for sending
// once connected and empties it before each new attempt.
QByteArray& talkPending() {
  static QByteArray bytes;
  return bytes;
}

namespace {
QString hexByte(quint8 value) { return MemoryBlockOperations::StringHexByteZTR(value); }

// With no active device the frame goes nowhere, yet the status still becomes connected, which also
// ends an earlier busy state. An oversized block returns before that.
void queueForDevice(const QByteArray& frame) {
  const std::shared_ptr<Korvel> device = activeTavi.lock();
  if (device) {
    // The device gets this frame alone: a queued block must fit one report.
    const QByteArray block = QByteArray(1, char(Tavi::kCommandToDevice)) + frame;
    // The command byte counts too, so the longest frame that passes is kMaxBlockLength - 1 bytes.
    if (block.size() > Korvel::kMaxBlockLength) {
      HalvCore::Log(3, QStringLiteral("IPC Msg from Korvel Tavi App too long for the device, dropped: ") +
                           QString::number(frame.size()) + QStringLiteral(" bytes"));
      return;
    }
    device->userSetControlQueue.append(block);
  }
  taviAppStatus = kConnected;
}

// Every field a kind's handling needs lies inside the frame.
bool longEnough(const QByteArray& frame, quint8 kind) {
  if (frame.size() >= IpcFrame::RequiredLength(kind)) return true;
  HalvCore::Log(3, QStringLiteral("IPC Msg from Korvel Tavi App too short for its kind ") + hexByte(kind) +
                       QStringLiteral(", dropped: ") + QString::number(frame.size()) + QStringLiteral(" bytes"));
  return false;
}

void dispatch(const QByteArray& frame) {
  // Checked before the kind is read, since a damaged frame's kind byte could pick the wrong case.
  if (!IpcFrame::ChecksumOk(frame)) {
    HalvCore::Log(3, QStringLiteral("Bad Checksum in IPC from Korvel Tavi App"));
    return;
  }
  const quint8 kind = IpcFrame::KindOf(frame);
  switch (kind) {
    case IpcFrame::kSelection:
    case IpcFrame::kSelectionQuery:
    case IpcFrame::kFullScreen:
    case IpcFrame::kRegisterSet:
    case IpcFrame::kRegisterRecall:
      if (longEnough(frame, kind)) queueForDevice(frame);
      break;
    case IpcFrame::kSelectionRequest:
      if (const std::shared_ptr<Korvel> device = activeTavi.lock()) device->SendTaviSelectionReq();
      taviAppStatus = kConnected;
      break;
    case IpcFrame::kBusySignal:
      taviAppStatus = kBusy;
      break;
    case IpcFrame::kAppShowPrefsWindow:
      SelectionLinkHost::ShowSelectionSettings();
      break;
    default:
      HalvCore::Log(3, QStringLiteral("Unknown IPC Message from Tavi Application"));
      break;
  }
}

// The stream cannot be followed past a length byte that holds no frame:
// Framepicker's connection is ended, and with it this run of Framepicker.
void dropConnection(const IpcFrame::FrameSplitter& splitter) {
  HalvCore::Log(3, QStringLiteral("Bad frame length in IPC from Korvel Tavi App: ") +
                       QString::number(splitter.badLength()) + QStringLiteral(", ") +
                       QString::number(splitter.droppedBytes()) + QStringLiteral(" bytes dropped, disconnecting"));
  if (QLocalSocket* connection = Listen) {
    // The handlers come off before abort, so that ending the connection here does not also run
    // TaviListener_Error.
    QObject::disconnect(connection, nullptr, nullptr, nullptr);
    connection->abort();
  }
  // With the handlers gone no closing event will follow, so the steps TaviListener_Error takes
  // when Framepicker goes are done here.
  SelectorDeactivate();
  SelectionLinkHost::SetToggleTexts(QStringLiteral("Show Selection"), QStringLiteral("Show Framepicker"));
  taviAppStatus = kNotRunning;
}
}  // namespace

void Init() {
  taviAppStatus = kNotRunning;
  const QString screen = PrefManager::GetPref(QStringLiteral("active-screen"));
  bool isNumber = false;
  const qint64 index = screen.toLongLong(&isNumber);
  // The number must parse and name a present screen: with two screens, "1" is kept while "2", "-1"
  // and "null" give 0.
  selectionScreen = isNumber && index >= 0 && index < Screens::list().size() ? index : 0;
  const QString color = PrefManager::GetPref(QStringLiteral("frameColor"));
  bool isColor = false;
  // isColor turns true only if the digits parse into 32 bits: "&h00FF00" gives 0x00FF00, while a
  // missing prefix or a value too large leaves the default to be used.
  const quint32 value =
      color.startsWith(QStringLiteral("&h"), Qt::CaseInsensitive) ? color.mid(2).toUInt(&isColor, 16) : 0;
  selectionFrameColor = isColor ? value : kDefaultFrameColor;
}

QString FramepickerExecutable() { return QDir(Paths::resourceFolder()).filePath(QStringLiteral("Framepicker")); }

void SendTaviMsg(const QByteArray& block, bool framed) {
  if (!Talk) throw NilObjectException("FramepickerIPC.SendTaviMsg: no connection to Framepicker");
  const QByteArray frame = framed ? IpcFrame::Frame(block) : block;
  if (frame.isEmpty()) {
    HalvCore::Log(3, QStringLiteral("FramepickerIPC.SendTaviMsg(): nothing to send"));
    return;
  }
  switch (Talk->state()) {
    case QLocalSocket::ConnectedState:
      Talk->flush();
      Talk->write(frame);
      // write may only buffer the frame; flush hands it to the system now instead of at a later
      // turn of the event loop.
      Talk->flush();
      break;
    case QLocalSocket::ConnectingState:
      talkPending().append(frame);
      break;
    default:
      HalvCore::Log(0, QStringLiteral("FramepickerIPC.SendTaviMsg(): Framepicker is not connected, dropped: ") +
                           MemoryBlockOperations::MemoryBlockAsHexString(frame));
      break;
  }
}

void SendSelectionPrefs() {
  // Framepicker gets the screen and colour when it next connects.
  if (!Talk) {
    HalvCore::Log(0, QStringLiteral("FramepickerIPC.SendSelectionPrefs(): Framepicker is not connected, nothing sent"));
    return;
  }
  // Both values are read at sending time, and TaviListener_Connected calls this as it connects
  // back, so a choice made while Framepicker is away still reaches it.
  const QByteArray data = MemoryBlockOperations::GetByteAsMemoryBlock(selectionScreen) +
                          MemoryBlockOperations::GetColorAsMemoryBlock(selectionFrameColor);
  SendTaviMsg(IpcFrame::KindPayload(IpcFrame::kSelectionPrefs, data), true);
}

void ReceiveTaviMsg(const QByteArray& bytes) {
  HalvCore::Log(0, QStringLiteral("IPC Msg Rec'd: ") + MemoryBlockOperations::MemoryBlockAsHexString(bytes));
  IpcFrame::FrameSplitter& splitter = incoming();
  splitter.append(bytes);
  QByteArray frame;
  // One read may hold one and a half frames: the first pass dispatches the whole one, the second
  // finds the rest incomplete and returns, leaving it in the splitter for the next read.
  for (;;) {
    switch (splitter.next(frame)) {
      case IpcFrame::FrameSplitter::Status::Frame:
        dispatch(frame);
        continue;
      case IpcFrame::FrameSplitter::Status::BadLength:
        dropConnection(splitter);
        return;
      case IpcFrame::FrameSplitter::Status::Incomplete:
        return;
    }
  }
}

void Poll() {
  QLocalSocket* socket = Listen;
  if (!socket || socket->state() != QLocalSocket::ConnectedState || socket->bytesAvailable() <= 0) return;
  ReceiveTaviMsg(socket->readAll());
  socket->flush();
}

void RegisterTavi(const std::shared_ptr<Tavi>& tavi) {
  // Devices that have gone leave expired entries, each holding its object's
  // memory; without this the list grows at every connection.
  std::erase_if(tavis, [](const std::weak_ptr<Tavi>& entry) { return entry.expired(); });
  // Only a weak reference is stored, so the list keeps no Tavi alive after its owners let go.
  tavis.push_back(tavi);
}

}  // namespace FramepickerIPC
