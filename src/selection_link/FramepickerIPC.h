#pragma once
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "core/IpcFrame.h"

class Korvel;
class QLocalServer;
class QLocalSocket;
class Tavi;

// Korvel Control's side of the link to Framepicker: Framepicker is started
// from the resource folder, connects to our listening socket "/tmp/korvel",
// and we connect back to its "/tmp/korveltavi". Its selections go onto the
// active device's user queue; the device's control blocks go to it unchanged.
namespace FramepickerIPC {

// Framepicker's state as the toolbar and menu switch see it: the switch
// starts Framepicker only while it is not running, and stops it otherwise.
inline constexpr qint64 kConnected = 0;
inline constexpr qint64 kStarting = 2;
inline constexpr qint64 kNotRunning = 3;
inline constexpr qint64 kBusy = 4;
inline qint64 taviAppStatus = kNotRunning;

// The error code of a connection that the peer closed.
inline constexpr qint64 kPeerClosedCode = 102;

// The paths of the two sockets; tests point them into a folder of their own.
inline QString listenPath = QStringLiteral("/tmp/korvel");
inline QString talkPath = QStringLiteral("/tmp/korveltavi");

// The listening socket on listenPath, and Framepicker's one connection to it,
// which the link tick of a device in steady refresh polls. Both are made anew
// by every launch and kept after Framepicker has gone.
inline QPointer<QLocalServer> TaviListener;
inline QPointer<QLocalSocket> Listen;
// Our connection to Framepicker's own listening socket.
inline QPointer<QLocalSocket> Talk;
// Framepicker's executable, as the last launch found it.
inline QString TaviAppItem;
// The device whose screen selection Framepicker edits, or none.
inline std::weak_ptr<Korvel> activeTavi;
// Every Tavi the dispatcher made; nothing reads it.
inline std::vector<std::weak_ptr<Tavi>> tavis;
// Keeps a new Tavi, dropping the expired entries of devices that have gone.
void RegisterTavi(const std::shared_ptr<Tavi>& tavi);

// The screen Framepicker works on (0 the main screen; preference
// "active-screen"), and the frame colour 0xTTRRGGBB (preference "frameColor").
inline constexpr quint32 kDefaultFrameColor = 0x3F3F3F;
inline qint64 selectionScreen = 0;
inline quint32 selectionFrameColor = 0x00FF00;

// Start-up: not running; the screen from "active-screen" ("null", or an index
// past the last screen, gives 0) and the colour from "frameColor" ("&h" and
// hex digits; "null" gives the default). Opens nothing.
void Init();
// Framepicker's executable in the resource folder.
QString FramepickerExecutable();

// Starts Framepicker for the device (status "starting") and makes it the
// active device. When Framepicker cannot be started the user is told, and
// the link stays as it was before: not running, no active device.
void SelectorActivate(const std::shared_ptr<Korvel>& device);
// Forgets the active device and stops Framepicker; the status stays until
// Framepicker's connection closes (but see QuitSelectionHelperApp).
void SelectorDeactivate();
// How long a Framepicker being replaced is given to go before the new one
// starts.
inline constexpr int kRestartPauseMs = 250;
// Stops a connected Framepicker and, kRestartPauseMs later, starts a new one
// for the device it served, so that it comes up on the screen chosen now.
// Until the new one connects the link is starting. A restart already under
// way is left to go on.
void RestartFramepicker();
// True while a restart waits to start the new Framepicker.
bool RestartPending();
// Opens the listening socket, makes the talking one and starts Framepicker.
// False, with the reason logged and shown, when any of it fails.
bool LaunchApp();
// Sends Framepicker its quit message and stops this user's processes whose
// executable is our own Framepicker, without waiting for it to quit itself.
// A Framepicker that had not connected yet, or a restart still waiting,
// leaves no connection whose end would bring the link to rest: then the stop
// itself does (the restart is cancelled, the sockets go, not running).
void QuitSelectionHelperApp();
void KillFramepicker();

// Sends to Framepicker a payload (0x01 0x01 kind data) in a frame, or a
// complete frame as it is. Throws NilObjectException when the talking socket
// was never made; a frame for a socket not connected is logged and dropped.
void SendTaviMsg(const QByteArray& block, bool framed);
// The screen and the frame colour (kind 0xF4); with no talking socket
// nothing is sent.
void SendSelectionPrefs();
// Bytes read from Framepicker, split into frames by their length bytes; each
// frame is checked and dispatched. Called by Poll().
void ReceiveTaviMsg(const QByteArray& bytes);
// The device link's poll: takes in what Framepicker wrote since the last one.
void Poll();

// The events of the listening socket: Framepicker has connected, and an
// error on its connection (kPeerClosedCode: it has gone).
void TaviListener_Connected();
void TaviListener_Error(qint64 code);

// Closes and releases both sockets and the listener and forgets any partial
// frame; the next launch makes new ones. A status of connected or busy
// becomes not running.
void ReleaseSockets();

}  // namespace FramepickerIPC
