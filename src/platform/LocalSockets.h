#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

class QLocalServer;
class QLocalSocket;

// The local stream sockets between Korvel Control and Framepicker, opened the
// same way by both programs: a listening socket only its user may reach, a
// peer of another user refused, and a socket file left behind by an earlier
// run removed only when it is this user's.
namespace LocalSockets {

// The user id of the process at the other end of a connected local socket;
// -1 when the system does not say.
qint64 PeerUid(qintptr socketDescriptor);
// The other end runs as this process's user.
bool PeerIsSameUser(qintptr socketDescriptor);

// Listens on path for this user only. A socket of this user already at path
// is taken as stale (one program of each kind runs per user) and removed;
// anything else there (another user's socket, a file that is not a socket,
// a link) stays, and listening fails. On failure why says what is in the way.
bool ListenOwnerOnly(QLocalServer& server, const QString& path, QString* why);

// The next pending connection of server that may become its only peer, or
// nullptr when none is left. Each program talks to one peer of its own user:
// a connection of another user, or any while current is still connected, is
// aborted and its reason handed to refused.
QLocalSocket* NextSolePeer(QLocalServer& server, const QLocalSocket* current,
                           const std::function<void(const QString&)>& refused);

// Hands socket what waited for its connection, once the other end proves to
// run as this user. Otherwise refused is told first, then what waited is
// dropped and the connection aborted: another user's program listening on our
// path would receive the user's selections.
void SendPendingIfSameUser(QLocalSocket& socket, QByteArray& pending, const std::function<void()>& refused);

}  // namespace LocalSockets
