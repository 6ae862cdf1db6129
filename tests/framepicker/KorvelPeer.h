#pragma once
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include "framepicker/App.h"
#include "framepicker/Framepicker.h"
#include "framepicker/KorvelIPC.h"
#include "framepicker/OutputControlWindowMac.h"

// Framepicker's state as start-up leaves it, a control window, and the
// link's sockets in a private folder; all of it undone afterwards.
class FramepickerState {
 public:
  FramepickerState() {
    KorvelIPC::listenPath = sockets.filePath(QStringLiteral("korveltavi"));
    KorvelIPC::talkPath = sockets.filePath(QStringLiteral("korvel"));
    App* app = theApp();
    app->cropLeft = app->cropRight = app->cropTop = app->cropBottom = 0;
    app->aspect = -1;
    app->screenWidth = app->screenHeight = 0;
    app->activeRegister.reset();
    app->outputScreen = 0;
    app->frameColor = 0;
    app->quitRequested = false;
    app->quitExitCode = 0;
    app->outputControlWin = new OutputControlWindowMac();
  }
  ~FramepickerState() {
    KorvelIPC::Close();
    App* app = theApp();
    delete app->myFramepicker.data();
    app->myFramepicker = nullptr;
    delete app->outputControlWin;
    app->outputControlWin = nullptr;
    app->quitRequested = false;
    KorvelIPC::listenPath = QStringLiteral("/tmp/korveltavi");
    KorvelIPC::talkPath = QStringLiteral("/tmp/korvel");
  }
  FramepickerState(const FramepickerState&) = delete;
  FramepickerState& operator=(const FramepickerState&) = delete;

  QTemporaryDir sockets;
};

// Plays Korvel Control's end of the link: listens on "/tmp/korvel" (here a
// private path) before Framepicker's link starts, takes Framepicker's
// connection, connects back to Framepicker's socket, and reads and writes
// frames as Korvel Control does.
class KorvelPeer {
 public:
  // Starts Framepicker's link too; true once both connections are up.
  bool start() {
    if (!server.listen(KorvelIPC::talkPath)) return false;
    KorvelIPC::Init();
    if (!server.waitForNewConnection(5000)) return false;
    fromFramepicker = server.nextPendingConnection();
    if (!fromFramepicker) return false;
    if (!QTest::qWaitFor([] { return KorvelIPC::Talk && KorvelIPC::Talk->state() == QLocalSocket::ConnectedState; },
                         5000))
      return false;
    toFramepicker.connectToServer(KorvelIPC::listenPath);
    if (!toFramepicker.waitForConnected(5000)) return false;
    return QTest::qWaitFor([] { return KorvelIPC::Listen != nullptr; }, 5000);
  }
  // Bytes Framepicker wrote, once count of them have arrived (fewer after 5 s).
  QByteArray read(qint64 count, int timeoutMs = 5000) {
    if (!fromFramepicker) return QByteArray();
    // Fewer bytes than asked for is the answer after a time-out.
    static_cast<void>(QTest::qWaitFor([&] { return fromFramepicker->bytesAvailable() >= count; }, timeoutMs));
    return fromFramepicker->read(count);
  }
  // Everything Framepicker wrote so far, after the event loop has run a while.
  QByteArray readAllAfter(int ms) {
    QTest::qWait(ms);
    return fromFramepicker ? fromFramepicker->readAll() : QByteArray();
  }
  void write(const QByteArray& bytes) {
    toFramepicker.write(bytes);
    toFramepicker.flush();
  }

  QLocalServer server;
  QLocalSocket* fromFramepicker = nullptr;
  QLocalSocket toFramepicker;
};

// A frame around a payload, as hex text ("05 01 01 03 F6") or bytes.
inline QByteArray hexBytes(const char* hex) { return QByteArray::fromHex(QByteArray(hex).replace(' ', "")); }
