// Starting and stopping Framepicker, and the events of its connection.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <utility>

#include "FramepickerBuffers.h"
#include "FramepickerIPC.h"
#include "SelectionLinkHost.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "platform/LocalSockets.h"
#include "platform/MsTimer.h"

namespace FramepickerIPC {
namespace {
const QString kShowSelection = QStringLiteral("Show Selection");
const QString kShowFramepicker = QStringLiteral("Show Framepicker");

bool failLaunch(const QString& reason) {
  HalvCore::Log(3, QStringLiteral("FramepickerIPC.LaunchApp(): Framepicker could not be started: ") + reason);
  ReleaseSockets();
  SelectionLinkHost::TellLaunchFailed(reason);
  return false;
}

// The restart's timer, made anew by each restart, and the device the new
// Framepicker is for.
std::unique_ptr<MsTimer>& restartTimer() {
  static std::unique_ptr<MsTimer> timer;
  return timer;
}
std::weak_ptr<Korvel>& restartTavi() {
  static std::weak_ptr<Korvel> device;
  return device;
}

void cancelRestart() {
  if (restartTimer()) restartTimer()->stop();
  restartTavi().reset();
}

void restartNow() {
  const std::shared_ptr<Korvel> device = restartTavi().lock();
  restartTavi().reset();
  // A device closed while the old Framepicker went has nothing left to show:
  // the link comes to rest as it does when Framepicker ends.
  if (!device || device->commControlState == Korvel::kStateClosed) {
    HalvCore::Log(1, QStringLiteral("FramepickerIPC.RestartFramepicker(): the device has gone, not started again"));
    taviAppStatus = kNotRunning;
    SelectionLinkHost::SetToggleTexts(kShowSelection, kShowFramepicker);
    return;
  }
  SelectorActivate(device);
}

void releaseLater(QObject* object) {
  QObject::disconnect(object, nullptr, nullptr, nullptr);
  object->deleteLater();
}

// Framepicker's own listening socket must be this user's too: another
// user's program on that path would get the device's selection.
void talkConnected() {
  QLocalSocket* talk = Talk;
  if (!talk) return;
  LocalSockets::SendPendingIfSameUser(*talk, talkPending(), [] {
    HalvCore::Log(3, QStringLiteral("IPC Talk: ") + talkPath + QStringLiteral(" is another user's, not connected"));
  });
}

qint64 listenErrorCode(QLocalSocket::LocalSocketError error) {
  return error == QLocalSocket::PeerClosedError ? kPeerClosedCode : qint64(error);
}

void acceptConnections() {
  QLocalServer* server = TaviListener;
  if (!server) return;
  const auto log = [](const QString& refusal) { HalvCore::Log(3, refusal); };
  while (QLocalSocket* connection = LocalSockets::NextSolePeer(*server, Listen, log)) {
    if (Listen) releaseLater(Listen);
    Listen = connection;
    incoming().clear();
    QObject::connect(connection, &QLocalSocket::errorOccurred, connection,
                     [connection](QLocalSocket::LocalSocketError error) {
                       if (connection == Listen) TaviListener_Error(listenErrorCode(error));
                     });
    TaviListener_Connected();
  }
}
}  // namespace

void SelectorActivate(const std::shared_ptr<Korvel>& device) {
  taviAppStatus = kStarting;
  if (!LaunchApp()) {
    taviAppStatus = kNotRunning;
    activeTavi.reset();
    return;
  }
  activeTavi = device;
}

void SelectorDeactivate() {
  activeTavi.reset();
  QuitSelectionHelperApp();
}

bool LaunchApp() {
  ReleaseSockets();
  TaviAppItem = FramepickerExecutable();
  const QFileInfo executable(TaviAppItem);
  if (!executable.exists()) return failLaunch(TaviAppItem + QStringLiteral(" is missing"));
  if (!executable.isFile() || !executable.isExecutable())
    return failLaunch(TaviAppItem + QStringLiteral(" is not an executable file"));

  // The listening socket exists before Framepicker starts, so that it can
  // connect at once.
  auto* server = new QLocalServer();
  TaviListener = server;
  QString why;
  if (!LocalSockets::ListenOwnerOnly(*server, listenPath, &why))
    return failLaunch(QStringLiteral("cannot listen on ") + listenPath + QStringLiteral(": ") + why);
  QObject::connect(server, &QLocalServer::newConnection, server, acceptConnections);

  auto* talk = new QLocalSocket();
  Talk = talk;
  QObject::connect(talk, &QLocalSocket::connected, talk, talkConnected);
  // Framepicker closing its end is the normal way a run ends; anything else
  // means our frames do not reach it.
  QObject::connect(talk, &QLocalSocket::errorOccurred, talk, [](QLocalSocket::LocalSocketError error) {
    if (error != QLocalSocket::PeerClosedError)
      HalvCore::Log(3, QStringLiteral("IPC Talk Error: ") + QString::number(qint64(error)));
  });

  if (!QProcess::startDetached(TaviAppItem, QStringList()))
    return failLaunch(QStringLiteral("the system refused to run ") + TaviAppItem);
  return true;
}

void TaviListener_Connected() {
  HalvCore::Log(1, QStringLiteral("IPC Connected on: ") + listenPath);
  QLocalSocket* talk = Talk;
  // Without a talking socket the link is not connected, whatever reached ours.
  if (!talk) return;
  taviAppStatus = kConnected;
  // Framepicker listens on its own socket before it connects to ours.
  if (talk->state() != QLocalSocket::UnconnectedState) talk->abort();
  talkPending().clear();
  talk->connectToServer(talkPath);
  SendSelectionPrefs();
}

void TaviListener_Error(qint64 code) {
  HalvCore::Log(3, QStringLiteral("IPC Listen Error: ") + QString::number(code));
  if (code != kPeerClosedCode) return;
  HalvCore::Log(1, QStringLiteral("IPC Listen: Framepicker Quit"));
  SelectorDeactivate();
  SelectionLinkHost::SetToggleTexts(kShowSelection, kShowFramepicker);
  taviAppStatus = kNotRunning;
}

void RestartFramepicker() {
  if (RestartPending()) return;
  const std::shared_ptr<Korvel> device = activeTavi.lock();
  SelectorDeactivate();
  // The Framepicker being replaced is gone for good: the end of its
  // connection must not set the link and the switch back to "not running"
  // while the new one starts.
  ReleaseSockets();
  // Until the new one connects the link is starting: the switch stops it
  // rather than starting a second one, and a colour picked meanwhile waits for
  // the connection.
  taviAppStatus = kStarting;
  restartTavi() = device;
  // A timer, not a wait: the device links keep ticking meanwhile.
  restartTimer() = MsTimer::create();
  restartTimer()->setCallback(restartNow);
  restartTimer()->start(kRestartPauseMs, false);
}

bool RestartPending() { return restartTimer() && restartTimer()->isActive(); }

void QuitSelectionHelperApp() {
  if (Talk) SendTaviMsg(IpcFrame::KindPayload(IpcFrame::kQuit), true);
  KillFramepicker();
  // Stopped before it connected, Framepicker leaves no connection whose end
  // would set the link at rest, and a restart still waiting would bring it
  // back: the stop itself ends both.
  if (taviAppStatus == kStarting && Listen.isNull()) {
    if (RestartPending()) HalvCore::Log(1, QStringLiteral("FramepickerIPC.QuitSelectionHelperApp(): restart cancelled"));
    cancelRestart();
    ReleaseSockets();
    taviAppStatus = kNotRunning;
  }
}

void KillFramepicker() {
  // Only our own Framepicker, run by this user, is ours to stop: a program of
  // the same name elsewhere, or another user's, is left alone.
  const QString ours = QFileInfo(FramepickerExecutable()).canonicalFilePath();
  if (ours.isEmpty()) return;
  const uid_t me = getuid();
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool isPid = false;
    const pid_t pid = entry.toInt(&isPid);
    if (!isPid || pid == getpid()) continue;
    const QString folder = QStringLiteral("/proc/") + entry;
    if (QFileInfo(folder).ownerId() != me) continue;
    if (QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget() != ours) continue;
    ::kill(pid, SIGTERM);
  }
}

void ReleaseSockets() {
  if (Listen) {
    releaseLater(Listen);
    Listen->abort();
  }
  if (TaviListener) {
    releaseLater(TaviListener);
    TaviListener->close();
  }
  if (Talk) {
    releaseLater(Talk);
    Talk->abort();
  }
  Listen = nullptr;
  TaviListener = nullptr;
  Talk = nullptr;
  incoming().clear();
  talkPending().clear();
  // With no socket left the link is connected to nothing: a status still
  // saying connected or busy would let a colour pick send to no socket.
  if (taviAppStatus == kConnected || taviAppStatus == kBusy) taviAppStatus = kNotRunning;
}

}  // namespace FramepickerIPC
