#pragma once
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include "selection_link/FramepickerIPC.h"

// Plays Framepicker's end of the link: listens on the talk path, connects to
// the listen path, and reads and writes frames as Framepicker does.
class FramepickerPeer {
 public:
  // Framepicker's start: its own socket first, then the connection to ours.
  // True once Korvel Control has connected back.
  bool start() {
    if (!listener.listen(FramepickerIPC::talkPath)) return false;
    talk.connectToServer(FramepickerIPC::listenPath);
    if (!talk.waitForConnected(5000)) return false;
    if (!QTest::qWaitFor([] { return FramepickerIPC::taviAppStatus == FramepickerIPC::kConnected; }, 5000))
      return false;
    if (!listener.waitForNewConnection(5000)) return false;
    listen = listener.nextPendingConnection();
    return listen != nullptr;
  }
  QByteArray read(qint64 count) {
    if (!listen) return QByteArray();
    // Fewer bytes than asked for is the answer after a time-out.
    static_cast<void>(QTest::qWaitFor([&] { return listen->bytesAvailable() >= count; }, 5000));
    return listen->read(count);
  }
  // Written here and taken in as the device link's poll takes it.
  void write(const QByteArray& bytes) {
    talk.write(bytes);
    talk.flush();
    // What has not arrived after the wait is simply not taken in.
    static_cast<void>(QTest::qWaitFor(
        [&] { return FramepickerIPC::Listen && FramepickerIPC::Listen->bytesAvailable() >= bytes.size(); }, 5000));
    if (FramepickerIPC::Listen) FramepickerIPC::ReceiveTaviMsg(FramepickerIPC::Listen->readAll());
  }

  QLocalServer listener;
  QLocalSocket talk;
  QLocalSocket* listen = nullptr;
};
