#pragma once
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <optional>

class QLocalServer;
class QLocalSocket;

// Framepicker's end of the link to Korvel Control: it listens on
// "/tmp/korveltavi" for Korvel Control's frames (the device's selection
// status, the screen and colour preferences, the quit) and connects to
// "/tmp/korvel" to send its own (selections, full screen, registers, busy,
// preferences window). Both sockets are this user's only, and the bytes of a
// connection are cut into frames by their length bytes.
namespace KorvelIPC {

// The paths of the two sockets; tests point them into a folder of their own.
inline QString listenPath = QStringLiteral("/tmp/korveltavi");
inline QString talkPath = QStringLiteral("/tmp/korvel");

// The error code of a connection that the peer closed.
inline constexpr qint64 kPeerClosedCode = 102;
// Status frames equal to the last one that must arrive after a register
// recall before one is applied again.
inline constexpr qint64 kRecallRepeats = 5;

// The listening socket, Korvel Control's connection to it, and ours to Korvel Control.
inline QPointer<QLocalServer> ListenServer;
inline QPointer<QLocalSocket> Listen;
inline QPointer<QLocalSocket> Talk;

// The last status frame received (kind 0x02), length byte to checksum.
inline std::optional<QByteArray> LastMsg;
// How often in a row a frame equal to LastMsg has arrived again.
inline qint64 msgRepeatCount = 0;
// 0: status frames are applied when they change; 1: a register recall is
// pending and status frames are held until one repeats often enough.
inline qint64 listenStatus = 0;

// Start-up: listens on listenPath, then connects to talkPath. Failures are
// logged; the program runs on.
void Init();
// Closes both sockets and forgets the link's state (tests; the program's
// sockets end with it).
void Close();

// The bytes of one read from Korvel Control's connection.
void ReceiveKVMsg(const QByteArray& bytes);
// The events of Korvel Control's connection to the listening socket.
void Listen_DataAvailable();
void Listen_Error(qint64 code);

// Frames a payload (0x01 0x01 kind data) and writes it to Korvel Control.
void SendKVIPCMsg(const QByteArray& payload);
// The four crop edges (each cut to 16 bits) and the aspect (kind 0x00).
void SendSelection();
void SendBusySignal();           // kind 0xF2: a drag of the frame began
void SendFullScreen();           // kind 0x03
void SendRegisterSet(qint64 n);  // kind 0x04, register 1 to 8
void SendRegisterRecall(qint64 n);  // kind 0x05
void SendAppShowPrefsWindow();   // kind 0xF5

}  // namespace KorvelIPC
