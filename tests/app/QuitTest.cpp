// Every way the program ends runs the close handler exactly once. What it
// does shows at a connected Framepicker: each run sends it one quit message.
#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUuid>
#include <functional>

#include "app/App.h"
#include "device/link/Tavi.h"
#include "selection_link/FramepickerIPC.h"

namespace {

// Framepicker's end of the talking socket.
class ConnectedFramepicker {
 public:
  ConnectedFramepicker() {
    server.listen(QStringLiteral("korvel-quit-test-") + QUuid::createUuid().toString(QUuid::Id128));
    talk.connectToServer(server.fullServerName());
    server.waitForNewConnection(5000);
    peer = server.nextPendingConnection();
    talk.waitForConnected(5000);
    FramepickerIPC::Talk = &talk;
  }
  ~ConnectedFramepicker() { FramepickerIPC::Talk = nullptr; }

  // Quit messages received; every write is done once the event loop has ended.
  int quitMessages() {
    QByteArray received;
    while (peer->waitForReadyRead(20)) received += peer->readAll();
    return int(received.count(Tavi::MakeControlBlock(Tavi::kKindQuit, QByteArray())));
  }

  QLocalServer server;
  QLocalSocket talk;
  QLocalSocket* peer = nullptr;
};

TEST(Quit, EveryEndingRunsTheCloseHandlerOnce) {
  struct Ending {
    const char* what;
    std::function<void()> end;
    int quitMessages;  // the Quit sequence sends its own before the close handler's
  };
  const Ending endings[] = {
      {"the Quit sequence", [] { theApp()->Quit(); }, 2},
      {"a quit request of the desktop", [] { QCoreApplication::quit(); }, 1},
      {"the event loop ended", [] { QCoreApplication::exit(0); }, 1},
  };
  for (const Ending& e : endings) {
    ConnectedFramepicker framepicker;
    theApp()->KVDetectionEnable();
    QTimer::singleShot(0, theApp(), e.end);
    EXPECT_EQ(theApp()->exec(), 0) << e.what;
    EXPECT_FALSE(theApp()->detectionEnabled()) << e.what;
    EXPECT_EQ(framepicker.quitMessages(), e.quitMessages) << e.what;
  }
}

}  // namespace
