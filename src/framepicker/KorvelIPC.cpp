/*
 * Carries framed messages over two local sockets, one accepted and read here, the other opened
 * from here and written to. Bytes read pass through one splitter that outlives the single read,
 * then a checksum and length check, and end in a handler that changes the application's state and
 * redraws the overlay. Outgoing messages are built from that same state and are written, queued
 * while the connection is being made, or dropped. Repeated status frames are counted in shared
 * variables, which the control window also sets to hold back statuses after a register recall.
 * Init must come before any sending, since the senders do nothing without the outgoing socket.
 */
#include "KorvelIPC.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <utility>

#include "App.h"
#include "Framepicker.h"
#include "OutputControlWindow.h"
#include "core/HalvCore.h"
#include "core/IpcFrame.h"
#include "core/MemoryBlockOperations.h"
#include "platform/LocalSockets.h"

namespace KorvelIPC {
namespace {
IpcFrame::FrameSplitter& incoming() {
  static IpcFrame::FrameSplitter splitter;
  return splitter;
}
// Frames written before our connection to Korvel Control is up.
QByteArray& talkPending() {
  static QByteArray bytes;
  return bytes;
}

// Gives a closed peer the code that Listen_Error tests for; other errors keep Qt's own number.
qint64 errorCode(QLocalSocket::LocalSocketError error) {
  return error == QLocalSocket::PeerClosedError ? kPeerClosedCode : qint64(error);
}

// Disconnecting first keeps a dying socket from calling the handlers again. Deletion waits for the
// event loop because the object may be inside one of its own signals at this moment.
void releaseLater(QObject* object) {
  QObject::disconnect(object, nullptr, nullptr, nullptr);
  object->deleteLater();
}

void flushListen() {
  if (Listen) Listen->flush();
}

// Korvel Control's first message: the overlay is made on the output screen,
// hidden until a status is drawn into it, and the control window appears.
void firstContact() {
  // Runs with every status and preferences frame, so an existing overlay ends it at once.
  // InitMyFramepicker may leave no overlay, which is why the pointer is tested again after it.
  App* app = theApp();
  if (app->myFramepicker) return;
  app->InitMyFramepicker();
  if (app->myFramepicker) app->myFramepicker->Hide();
  if (app->outputControlWin) app->outputControlWin->show();
}

// The caller has made sure that the overlay exists. The reads must keep the order of the fields in
// the frame, and all go into locals first, so that a failed read leaves the application's state as
// it was.
void applyStatus(const QByteArray& frame) {
  App* app = theApp();
  IpcFrame::FrameReader reader(frame);
  const qint64 left = reader.GetShort();
  const qint64 right = reader.GetShort();
  const qint64 top = reader.GetShort();
  const qint64 bottom = reader.GetShort();
  const qint64 aspect = reader.GetByte();
  const qint64 width = reader.GetShort();
  const qint64 height = reader.GetShort();
  const QByteArray registers = reader.GetBytes(2);
  if (!reader.ok()) return;  // the length was checked before; nothing half-applied
  app->cropLeft = left;
  app->cropRight = right;
  app->cropTop = top;
  app->cropBottom = bottom;
  app->aspect = aspect;
  app->screenWidth = width;
  app->screenHeight = height;
  app->activeRegister = registers;
  app->myFramepicker->DrawFrame();
  app->myFramepicker->UpdateShow();
  if (app->outputControlWin) app->outputControlWin->UpdateControls();
}

void screenSelectResponse(const QByteArray& frame) {
  firstContact();
  HalvCore::Log(0, QStringLiteral("Screen Select Response"));
  // Without a pending recall a repeated frame changes nothing. With one, a new frame is stored and
  // held, its first five repeats are only counted, and the sixth (6 > kRecallRepeats) ends the
  // wait and is applied. Another differing frame in between starts the count again from 0.
  if (LastMsg && *LastMsg == frame) {
    ++msgRepeatCount;
    flushListen();
    if (listenStatus != 1 || msgRepeatCount <= kRecallRepeats) return;
    listenStatus = 0;
  } else {
    LastMsg = frame;
    msgRepeatCount = 0;
    if (listenStatus == 1) return;
  }
  App* app = theApp();
  if (!app->myFramepicker) return;
  // The user's drag owns the frame; the device's status waits in LastMsg.
  if (app->myFramepicker->status != 0) {
    flushListen();
    return;
  }
  applyStatus(frame);
}

void selectionPrefs(const QByteArray& frame) {
  HalvCore::Log(1, QStringLiteral("Got new prefs via IPC"));
  IpcFrame::FrameReader reader(frame);
  const qint64 screen = reader.GetByte();
  const quint32 color = reader.GetColor();
  if (!reader.ok()) return;
  firstContact();
  App* app = theApp();
  app->frameColor = color;
  // Only a change of screen builds the overlay anew; a change of colour alone needs just the
  // forced update below. The colour is stored before either, so both draw with it.
  if (screen != app->outputScreen) {
    app->outputScreen = screen;
    app->InitMyFramepicker();
  }
  if (app->myFramepicker) app->myFramepicker->SmartUpdate(0, 0, true);
  flushListen();
}

// Every field the kind's handling reads lies inside the frame.
bool longEnough(const QByteArray& frame, quint8 kind) {
  // A frame longer than its kind needs passes; only a shorter one is dropped.
  if (frame.size() >= IpcFrame::RequiredLength(kind)) return true;
  HalvCore::Log(3, QStringLiteral("IPC Msg from Korvel Mac/PC too short for its kind ") +
                       MemoryBlockOperations::StringHexByteZTR(kind) + QStringLiteral(", dropped: ") +
                       QString::number(frame.size()) + QStringLiteral(" bytes"));
  return false;
}

void handleFrame(const QByteArray& frame) {
  // The checksum comes before the kind, because in a damaged frame the kind byte itself may be
  // wrong and could, for example, read as a quit.
  if (!IpcFrame::ChecksumOk(frame)) {
    HalvCore::Log(3, QStringLiteral("Bad Checksum in IPC from Korvel Mac/PC"));
    return;
  }
  const quint8 kind = IpcFrame::KindOf(frame);
  switch (kind) {
    case IpcFrame::kScreenSelectResponse:
      if (longEnough(frame, kind)) screenSelectResponse(frame);
      return;
    case IpcFrame::kSelectionPrefs:
      if (longEnough(frame, kind)) selectionPrefs(frame);
      return;
    case IpcFrame::kNoKind:
      return;
    case IpcFrame::kQuit:
      theApp()->Quit(0);
      return;
    default:
      HalvCore::Log(3, QStringLiteral("Unknown IPC Message from Korvel Mac/PC"));
      return;
  }
}

// Korvel Control's connection to our listening socket; one at a time, and
// only from a program of this user.
void acceptConnections() {
  QLocalServer* server = ListenServer;
  if (!server) return;
  const auto log = [](const QString& refusal) { HalvCore::Log(3, refusal); };
  while (QLocalSocket* connection = LocalSockets::NextSolePeer(*server, Listen, log)) {
    if (Listen) releaseLater(Listen);
    Listen = connection;
    // Bytes of an unfinished frame from the previous connection would otherwise be taken as the
    // start of this one's first frame.
    incoming().clear();
    // The comparison with Listen leaves out events of a connection that has since been replaced;
    // an error of the old one must not end the program.
    QObject::connect(connection, &QLocalSocket::readyRead, connection, [connection] {
      if (connection == Listen) Listen_DataAvailable();
    });
    QObject::connect(connection, &QLocalSocket::errorOccurred, connection,
                     [connection](QLocalSocket::LocalSocketError error) {
                       if (connection == Listen) Listen_Error(errorCode(error));
                     });
  }
}

// Korvel Control's listening socket must be this user's: another user's
// program on that path would receive the user's selections.
void talkConnected() {
  // Frames queued by SendKVIPCMsg during connecting are handed over here, once the owner of the
  // other end can be checked.
  QLocalSocket* talk = Talk;
  if (!talk) return;
  LocalSockets::SendPendingIfSameUser(*talk, talkPending(), [] {
    HalvCore::Log(3, QStringLiteral("IPC Talk: ") + talkPath + QStringLiteral(" is another user's, not connected"));
  });
}
}  // namespace

void Init() {
  auto* server = new QLocalServer();
  // Stored even when listening fails; Close releases it in either case, as the server has no
  // parent.
  ListenServer = server;
  QString why;
  if (!LocalSockets::ListenOwnerOnly(*server, listenPath, &why)) {
    HalvCore::Log(3, QStringLiteral("IPC Listen Error: cannot listen on ") + listenPath + QStringLiteral(": ") + why);
  } else {
    QObject::connect(server, &QLocalServer::newConnection, server, acceptConnections);
  }
  auto* talk = new QLocalSocket();
  Talk = talk;
  // Attached before connecting, since a local connection can come up within connectToServer
  // itself.
  QObject::connect(talk, &QLocalSocket::connected, talk, talkConnected);
  talk->connectToServer(talkPath);
}

void Close() {
  // Disconnects all three before any is aborted or closed, so that shutting down does not reach
  // Listen_Error, which could quit the program.
  for (QObject* object : {static_cast<QObject*>(Listen.data()), static_cast<QObject*>(ListenServer.data()),
                          static_cast<QObject*>(Talk.data())}) {
    if (object) releaseLater(object);
  }
  if (Listen) Listen->abort();
  if (ListenServer) ListenServer->close();
  if (Talk) Talk->abort();
  Listen = nullptr;
  ListenServer = nullptr;
  Talk = nullptr;
  incoming().clear();
  talkPending().clear();
  LastMsg.reset();
  msgRepeatCount = 0;
  listenStatus = 0;
}

void Listen_DataAvailable() {
  if (Listen) ReceiveKVMsg(Listen->readAll());
}

void Listen_Error(qint64 code) {
  HalvCore::Log(3, QStringLiteral("IPC Listen Error: ") + QString::number(code));
  // Other socket errors are only logged; the peer's closing alone ends the program.
  if (code != kPeerClosedCode) return;
  HalvCore::Log(1, QStringLiteral("IPC Listen: KV Application Quit"));
  theApp()->Quit(0);
}

void ReceiveKVMsg(const QByteArray& bytes) {
  HalvCore::Log(0, QStringLiteral("Rec'd CB Msg: ") + MemoryBlockOperations::MemoryBlockAsHexString(bytes));
  IpcFrame::FrameSplitter& splitter = incoming();
  // A read need not match a frame: half a frame stays in the splitter until the next read
  // completes it, and two frames in one read are both handled by the loop below.
  splitter.append(bytes);
  QByteArray frame;
  for (;;) {
    switch (splitter.next(frame)) {
      case IpcFrame::FrameSplitter::Status::Frame:
        handleFrame(frame);
        // A quit frame ends the program; nothing behind it is handled.
        if (theApp()->quitRequested) return;
        continue;
      case IpcFrame::FrameSplitter::Status::BadLength:
        // The buffered bytes cannot be cut into frames; they are dropped and
        // the next read starts afresh.
        HalvCore::Log(3, QStringLiteral("Bad frame length in IPC from Korvel Mac/PC: ") +
                             QString::number(splitter.badLength()) + QStringLiteral(", ") +
                             QString::number(splitter.droppedBytes()) + QStringLiteral(" bytes dropped"));
        return;
      case IpcFrame::FrameSplitter::Status::Incomplete:
        return;
    }
  }
}

void SendKVIPCMsg(const QByteArray& payload) {
  const QByteArray frame = IpcFrame::Frame(payload);
  HalvCore::Log(0, QStringLiteral("Sending through IPC: ") + MemoryBlockOperations::MemoryBlockAsHexString(frame));
  QLocalSocket* talk = Talk;
  // An empty result of Frame means there is nothing to send.
  if (!talk || frame.isEmpty()) return;
  switch (talk->state()) {
    case QLocalSocket::ConnectedState:
      talk->flush();
      talk->write(frame);
      talk->flush();
      break;
    case QLocalSocket::ConnectingState:
      talkPending().append(frame);
      break;
    default:
      // Korvel Control is not there (yet, or any more): the frame has nowhere to go.
      HalvCore::Log(0, QStringLiteral("KorvelIPC.SendKVIPCMsg(): not connected, dropped"));
      break;
  }
}

void SendSelection() {
  if (!Talk) return;
  HalvCore::Log(0, QStringLiteral("Sending Selection"));
  const App* app = theApp();
  QByteArray data;
  // Left, right, top, bottom and then the aspect, the same order in which applyStatus reads them.
  for (const qint64 edge : {app->cropLeft, app->cropRight, app->cropTop, app->cropBottom})
    data += MemoryBlockOperations::GetShortAsMemoryBlock(edge);
  data += MemoryBlockOperations::GetByteAsMemoryBlock(app->aspect);
  SendKVIPCMsg(IpcFrame::KindPayload(IpcFrame::kSelection, data));
}

void SendBusySignal() {
  HalvCore::Log(1, QStringLiteral("Sending Busy"));
  if (!Talk) return;
  SendKVIPCMsg(IpcFrame::KindPayload(IpcFrame::kBusySignal));
}

void SendFullScreen() {
  if (!Talk) return;
  SendKVIPCMsg(IpcFrame::KindPayload(IpcFrame::kFullScreen));
}

// Registers count from 1 here, while the buttons of the control window count from 0.
void SendRegisterSet(qint64 n) {
  if (!Talk) return;
  SendKVIPCMsg(IpcFrame::KindPayload(IpcFrame::kRegisterSet, MemoryBlockOperations::GetByteAsMemoryBlock(n)));
}

void SendRegisterRecall(qint64 n) {
  if (!Talk) return;
  SendKVIPCMsg(IpcFrame::KindPayload(IpcFrame::kRegisterRecall, MemoryBlockOperations::GetByteAsMemoryBlock(n)));
}

void SendAppShowPrefsWindow() {
  if (!Talk) return;
  SendKVIPCMsg(IpcFrame::KindPayload(IpcFrame::kAppShowPrefsWindow));
}

}  // namespace KorvelIPC
