#pragma once
#include <QTcpServer>
#include <chrono>

class QTimer;

// The listening socket of the web endpoint, standing between the system and
// the HTTP server so that no client can make Framepicker hold more than a
// few small requests and replies. It serves at most `maxConnections`
// connections at a time: further ones stay in the system's queue of the
// listening socket, neither accepted nor read, until a served one ends. A
// connection that has not completed a request within `idleTimeout` of its
// start or of its last request is closed. A request (line, headers and body)
// of more than `maxRequestBytes` gets 413 and its connection is closed
// without reading the rest: the bound holds before the server routes the
// request, and requests that arrive together are each held to it. While more
// than `maxUnsentBytes` of a connection's replies wait to be sent, nothing
// more is read from it, so a client that does not read its replies is held
// back by the system's buffers; it is closed when the idle time ends.
class HttpListener : public QTcpServer {
  Q_OBJECT
 public:
  struct Limits {
    int maxConnections;
    std::chrono::milliseconds idleTimeout;
    qint64 maxRequestBytes;
    qint64 maxUnsentBytes;
  };
  explicit HttpListener(Limits limits, QObject* parent = nullptr);

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  class Connection;
  void connectionEnded();
  void acceptFailed(QAbstractSocket::SocketError error);

  const Limits limits;
  int connections = 0;
  QTimer* acceptRetry;
};
