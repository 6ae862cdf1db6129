#pragma once
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

#include "framepicker/HTTP.h"

// A client of the web endpoint over raw sockets, so that every byte sent, the
// Host header among them, is the test's own. The server runs on the test's
// thread: waiting runs the event loop.
namespace HttpClient {

struct Reply {
  int status = 0;
  QByteArray head;
  QByteArray body;
};

inline QByteArray requestText(const QByteArray& method, const QByteArray& target,
                              const QByteArray& host = "127.0.0.1:5201", const QByteArray& body = QByteArray(),
                              const QByteArray& hostHeader = "Host") {
  QByteArray text = method + ' ' + target + " HTTP/1.1\r\n";
  if (!host.isNull()) text += hostHeader + ": " + host + "\r\n";
  return text + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A connection to the endpoint; none when it cannot be made in time.
inline std::unique_ptr<QTcpSocket> connectToEndpoint() {
  auto socket = std::make_unique<QTcpSocket>();
  socket->connectToHost(QHostAddress::LocalHost, HTTP::serverPort());
  if (!QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 5000)) return nullptr;
  return socket;
}

// One reply read from the socket: its head and as many body bytes as its
// Content-Length gives. A reply cut short, or none, shows in what the test
// reads from it.
inline Reply readReply(QTcpSocket& socket, int timeoutMs = 5000) {
  QByteArray received;
  Reply reply;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0) return false;
        reply.head = received.first(end);
        const qsizetype at = reply.head.toLower().indexOf("content-length:");
        const qsizetype length = at < 0 ? 0 : reply.head.mid(at + 15).split('\r').first().trimmed().toLongLong();
        reply.body = received.mid(end + 4);
        return reply.body.size() >= length;
      },
      timeoutMs));
  reply.status = reply.head.mid(9, 3).toInt();
  return reply;
}

// Replies read one after another from the socket until `count` have come or
// none comes in time; each with its head and as many body bytes as its
// Content-Length gives.
inline std::vector<Reply> readReplies(QTcpSocket& socket, int count, int timeoutMs = 5000) {
  std::vector<Reply> replies;
  QByteArray received;
  static_cast<void>(QTest::qWaitFor(
      [&] {
        received += socket.readAll();
        for (;;) {
          const qsizetype end = received.indexOf("\r\n\r\n");
          if (end < 0) break;
          Reply reply;
          reply.head = received.first(end);
          const qsizetype at = reply.head.toLower().indexOf("content-length:");
          const qsizetype length = at < 0 ? 0 : reply.head.mid(at + 15).split('\r').first().trimmed().toLongLong();
          if (received.size() < end + 4 + length) break;
          reply.body = received.mid(end + 4, length);
          reply.status = reply.head.mid(9, 3).toInt();
          replies.push_back(reply);
          received.remove(0, end + 4 + length);
        }
        return int(replies.size()) >= count;
      },
      timeoutMs));
  return replies;
}

// One request on a connection of its own.
inline Reply request(const QByteArray& method, const QByteArray& target, const QByteArray& host = "127.0.0.1:5201",
                     const QByteArray& body = QByteArray(), const QByteArray& hostHeader = "Host") {
  const std::unique_ptr<QTcpSocket> socket = connectToEndpoint();
  if (!socket) return {};
  socket->write(requestText(method, target, host, body, hostHeader));
  return readReply(*socket);
}

}  // namespace HttpClient
