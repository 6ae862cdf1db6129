#pragma once
#include <QByteArray>
#include <QString>
#include <QPointer>
#include <memory>
#include <vector>

class Korvel;
class QLocalSocket;
class Tavi;

// Korvel Control's side of the link to Framepicker: two local sockets, framed
// messages, and the relay between Framepicker and the active device.
namespace FramepickerIPC {

// Message kinds of the link (the kind byte at offset 3 of a frame).
inline constexpr quint8 kKindSelection = 0x00;
inline constexpr quint8 kKindStatusRequest = 0x01;
inline constexpr quint8 kKindFullScreen = 0x03;
inline constexpr quint8 kKindStoreRegister = 0x04;
inline constexpr quint8 kKindRecallRegister = 0x05;
inline constexpr quint8 kKindAskStatus = 0xF1;

// Framepicker's state as the toolbar and menu switch see it: the switch
// starts Framepicker only while it is not running.
inline constexpr qint64 kConnected = 0;
inline constexpr qint64 kStarting = 2;
inline constexpr qint64 kNotRunning = 3;
inline constexpr qint64 kBusy = 4;
inline qint64 taviAppStatus = kNotRunning;

// Framepicker's connection to the listening socket "/tmp/korvel"; none
// before Framepicker was first launched. The link tick of a device in steady
// refresh polls it.
inline QPointer<QLocalSocket> Listen;
// The connection to Framepicker's own listening socket "/tmp/korveltavi".
inline QPointer<QLocalSocket> Talk;
// The device whose screen selection Framepicker edits, or none.
inline std::weak_ptr<Korvel> activeTavi;
// Every Tavi the dispatcher made; nothing reads it.
inline std::vector<std::weak_ptr<Tavi>> tavis;

// The output screen Framepicker works on, and the frame colour 0xTTRRGGBB.
inline constexpr quint32 kDefaultFrameColor = 0x3F3F3F;
inline qint64 activeScreen = 0;
inline quint32 frameColor = kDefaultFrameColor;

// Start-up: not running; the screen from "active-screen" ("null", or an index
// past the last screen, gives 0) and the colour from "frameColor" ("&h" and
// hex digits; "null" gives the default). Opens nothing.
void Init();
// Framepicker's executable in the resource folder.
QString FramepickerExecutable();

// Bytes read from Framepicker: selections and register commands go onto the
// active device's user queue as control blocks; kind 0xF1 makes the active
// device ask for its selection status.
void ReceiveTaviMsg(const QByteArray& bytes);
// Sends a block to Framepicker, framed ([size + 2][block][checksum]) or as
// it is. Throws NilObjectException when Framepicker's socket does not exist.
void SendTaviMsg(const QByteArray& block, bool framed);
// Starts Framepicker for the device (status "starting") and makes it the
// active device.
void SelectorActivate(const std::shared_ptr<Korvel>& device);
// Forgets the active device and asks Framepicker to quit; the status stays
// until Framepicker's connection closes.
void SelectorDeactivate();
// Sends Framepicker its quit message when connected and stops this user's
// processes whose executable is our own Framepicker.
void QuitSelectionHelperApp();

}  // namespace FramepickerIPC
