// The link's local sockets: owner-only listening, what is in the way of a
// socket path, and the user at the other end of a connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <cstring>
#include <functional>

#include "platform/LocalSockets.h"

namespace {

// Serves as both user and group id; it has to differ from the user running the tests.
constexpr uid_t kOtherUser = 65534;

// A socket file as a program that ended without closing its socket leaves it.
void leaveSocketFile(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray native = QFile::encodeName(path);
  // The extra byte copies the terminating zero. The path has to fit into sun_path.
  std::memcpy(address.sun_path, native.constData(), native.size() + 1);
  // bind() creates the socket file, and closing the descriptor does not remove it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Uses lstat(), so for a link it gives the mode of the link and not of its target.
mode_t modeOf(const QString& path) {
  struct stat info {};
  ::lstat(QFile::encodeName(path).constData(), &info);
  return info.st_mode;
}

TEST(LocalSockets, ListensForItsUserOnlyAndTakesOverItsOwnStaleSocket) {
  QTemporaryDir folder;
  const QString path = folder.filePath("korvel");
  // The same path serves both rounds: first with nothing there, then with a leftover file that
  // must be replaced.
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "stale socket file" : "nothing there");
    if (stale) leaveSocketFile(path);
    QLocalServer server;
    QString why;
    ASSERT_TRUE(LocalSockets::ListenOwnerOnly(server, path, &why)) << why.toStdString();
    EXPECT_TRUE(S_ISSOCK(modeOf(path)));
    // Only the owner may use the socket; group and others get no rights.
    EXPECT_EQ(modeOf(path) & 0777, 0700u);
    QLocalSocket client;
    client.connectToServer(path);
    EXPECT_TRUE(client.waitForConnected(5000));
    // Closing removes the socket file, without which bind() in the next round's leaveSocketFile()
    // would fail.
    server.close();
  }
}

TEST(LocalSockets, LeavesWhatIsNotItsOwnSocketAndSaysWhy) {
  QTemporaryDir folder;
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
    const char* why;
  } cases[] = {
      {"a file", [](const QString& p) { QFile f(p); f.open(QIODevice::WriteOnly); }, "exists and is not a socket"},
      {"a folder", [](const QString& p) { QDir().mkdir(p); }, "exists and is not a socket"},
      {"a link to a socket",
       [&](const QString& p) {
         // The target is a proper socket of the same user, yet the link itself is refused.
         leaveSocketFile(p + ".real");
         QFile::link(p + ".real", p);
       },
       "exists and is not a socket"},
      {"another user's socket",
       [](const QString& p) {
         leaveSocketFile(p);
         // Changes the owner only after the socket exists; giving a file away needs root, so the
         // loop skips this case for other users.
         ASSERT_EQ(::lchown(QFile::encodeName(p).constData(), kOtherUser, kOtherUser), 0);
       },
       "belongs to another user"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "another user's socket" && ::getuid() != 0) continue;  // needs to give files away
    // A fresh name for each case, so that what one leaves behind is not in the way of the next.
    const QString path = folder.filePath(QString::number(++n));
    c.make(path);
    const mode_t before = modeOf(path);
    QLocalServer server;
    QString why;
    EXPECT_FALSE(LocalSockets::ListenOwnerOnly(server, path, &why));
    EXPECT_EQ(why, path + " " + c.why);
    // An unchanged type and mode show that the refused path was not replaced by a socket or given
    // new rights.
    EXPECT_EQ(modeOf(path), before);
    EXPECT_FALSE(server.isListening());
  }
}

TEST(LocalSockets, PeerUserOfAConnection) {
  QTemporaryDir folder;
  const QString path = folder.filePath("world");
  QLocalServer server;
  // Lets the other user's process connect later in the test.
  server.setSocketOptions(QLocalServer::WorldAccessOption);
  ASSERT_TRUE(server.listen(path));

  QLocalSocket own;
  own.connectToServer(path);
  // No event loop runs here, so the server has to be told to wait for the connection.
  ASSERT_TRUE(server.waitForNewConnection(5000));
  QLocalSocket* ownPeer = server.nextPendingConnection();
  EXPECT_EQ(LocalSockets::PeerUid(ownPeer->socketDescriptor()), qint64(::getuid()));
  EXPECT_TRUE(LocalSockets::PeerIsSameUser(ownPeer->socketDescriptor()));
  // A descriptor that is no connection gives -1, which the signed 64-bit result keeps apart from
  // real user ids.
  EXPECT_EQ(LocalSockets::PeerUid(-1), -1);

  if (::getuid() != 0) GTEST_SKIP() << "a connection of another user needs root to make";
  // QTemporaryDir makes its folder for the owner only, so the other user could not reach the
  // socket inside it.
  ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // Connect as another user, then wait until the parent has looked.
    if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), native.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
    // The read blocks until the parent drops the connection, which keeps the child alive while its
    // user is looked up. The child leaves through _exit(), so it never runs on into the parent's
    // tests and clean-up.
    char byte = 0;
    (void)::read(fd, &byte, 1);
    ::_exit(0);
  }
  ASSERT_TRUE(server.waitForNewConnection(5000));
  QLocalSocket* strangerPeer = server.nextPendingConnection();
  EXPECT_EQ(LocalSockets::PeerUid(strangerPeer->socketDescriptor()), qint64(kOtherUser));
  EXPECT_FALSE(LocalSockets::PeerIsSameUser(strangerPeer->socketDescriptor()));
  // Has to come before waitpid(): the child ends only when its read does, and otherwise both would
  // wait for ever.
  strangerPeer->abort();
  int status = 0;
  ::waitpid(child, &status, 0);
  // A status of 2 means the change of user failed, 3 that the connection did.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
