#include "LocalSockets.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <utility>

namespace LocalSockets {
namespace {
void say(QString* why, const QString& text) {
  if (why) *why = text;
}
}  // namespace

qint64 PeerUid(qintptr socketDescriptor) {
  if (socketDescriptor < 0) return -1;
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return -1;
  return credentials.uid;
}

bool PeerIsSameUser(qintptr socketDescriptor) { return PeerUid(socketDescriptor) == qint64(::getuid()); }

bool ListenOwnerOnly(QLocalServer& server, const QString& path, QString* why) {
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::lstat(native.constData(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) {
      say(why, path + QStringLiteral(" exists and is not a socket"));
      return false;
    }
    if (info.st_uid != ::getuid()) {
      say(why, path + QStringLiteral(" belongs to another user"));
      return false;
    }
    if (::unlink(native.constData()) != 0) {
      say(why, path + QStringLiteral(" could not be removed: ") + QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
  }
  // Owner-only by mode; the callers also check each peer's user, which
  // covers any moment before the mode is in place.
  server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!server.listen(path)) {
    say(why, server.errorString());
    return false;
  }
  return true;
}

QLocalSocket* NextSolePeer(QLocalServer& server, const QLocalSocket* current,
                           const std::function<void(const QString&)>& refused) {
  while (QLocalSocket* connection = server.nextPendingConnection()) {
    QString refusal;
    if (!PeerIsSameUser(connection->socketDescriptor())) {
      refusal = QStringLiteral("IPC Listen: a connection of another user refused");
    } else if (current && current->state() != QLocalSocket::UnconnectedState) {
      refusal = QStringLiteral("IPC Listen: a second connection refused");
    }
    if (refusal.isEmpty()) return connection;
    refused(refusal);
    connection->abort();
    connection->deleteLater();
  }
  return nullptr;
}

void SendPendingIfSameUser(QLocalSocket& socket, QByteArray& pending, const std::function<void()>& refused) {
  if (!PeerIsSameUser(socket.socketDescriptor())) {
    refused();
    pending.clear();
    socket.abort();
    return;
  }
  const QByteArray bytes = std::exchange(pending, QByteArray());
  if (bytes.isEmpty()) return;
  socket.write(bytes);
  socket.flush();
}

}  // namespace LocalSockets
