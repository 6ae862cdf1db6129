#include "HttpListener.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <unistd.h>

#include "core/HalvCore.h"

namespace {
// Sent in place of whatever the server would have made of a request too
// large to read: the client learns why, and nothing of it is kept.
constexpr char kTooLargeReply[] = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// An accept that failed for want of a resource (files, memory) is retried
// after this pause; Qt would otherwise stop accepting for good.
constexpr int kAcceptRetryMs = 1000;
}  // namespace

// One served connection: its request-size count and its idle timer. It is
// the socket's child, so it ends with the socket however the socket ends
// (the peer's close, the server's, the timer's), and only then frees its
// place among the served connections.
class HttpListener::Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, HttpListener* listener)
      : QObject(socket), socket(socket), listener(listener), maxRequestBytes(listener->limits.maxRequestBytes) {
    idle.setSingleShot(true);
    idle.setInterval(listener->limits.idleTimeout);
    connect(&idle, &QTimer::timeout, this, &Connection::closeIdle);
    // Connected before the server takes the socket, so the count runs
    // before the server reads what arrived.
    connect(socket, &QTcpSocket::readyRead, this, &Connection::countArrived);
    idle.start();
  }
  ~Connection() override {
    if (listener) listener->connectionEnded();
  }

  // Called once the server has taken the socket: this runs after the
  // server's reading of each arrival.
  void followServer() { connect(socket, &QTcpSocket::readyRead, this, &Connection::afterServer); }

 private:
  // The server keeps a request's bytes in the socket's buffer until the
  // request is complete (a read transaction) and takes all that arrived at
  // each arrival, so what is available now is what came since its last read.
  void countArrived() {
    if (!socket->isTransactionStarted()) requestBytes = 0;
    requestBytes += socket->bytesAvailable();
    if (requestBytes <= maxRequestBytes) return;
    // The server must not read it: its reading ends here, on every path.
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    HalvCore::Log(3, QStringLiteral("HTTP: a request of more than ") + QString::number(maxRequestBytes) +
                         QStringLiteral(" bytes refused"));
    socket->write(kTooLargeReply);
    // Stops reading at once and closes once the reply is written.
    socket->disconnectFromHost();
  }

  // A committed transaction is a completed request: the next one starts
  // from nothing and has its own time.
  void afterServer() {
    if (socket->isTransactionStarted()) return;
    requestBytes = 0;
    idle.start();
  }

  void closeIdle() {
    HalvCore::Log(1, QStringLiteral("HTTP: a connection without a complete request closed"));
    socket->abort();
    // The server deletes a socket when it disconnects, but not one whose
    // signals it has cut after a request it could not parse.
    socket->deleteLater();
  }

  QTcpSocket* socket;
  QPointer<HttpListener> listener;
  const qint64 maxRequestBytes;
  qint64 requestBytes = 0;
  QTimer idle;
};

HttpListener::HttpListener(Limits limits, QObject* parent)
    : QTcpServer(parent), limits(limits), acceptRetry(new QTimer(this)) {
  acceptRetry->setSingleShot(true);
  acceptRetry->setInterval(kAcceptRetryMs);
  connect(acceptRetry, &QTimer::timeout, this, [this] {
    if (isListening()) resumeAccepting();
  });
  connect(this, &QTcpServer::acceptError, this, &HttpListener::acceptFailed);
  setMaxPendingConnections(limits.maxConnections);
}

void HttpListener::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    ::close(static_cast<int>(descriptor));
    return;
  }
  // The socket's buffer holds at most one byte more than a request may
  // have, so a larger request shows without the rest being read.
  socket->setReadBufferSize(limits.maxRequestBytes + 1);
  auto* connection = new Connection(socket, this);
  // QTcpServer accepts no further connection while as many wait in its own
  // queue as it may hold: with none allowed, the rest stay in the system's
  // queue until a served one ends.
  if (++connections >= limits.maxConnections) setMaxPendingConnections(0);
  // The server takes the socket (and connects its reading) at once.
  addPendingConnection(socket);
  connection->followServer();
}

void HttpListener::connectionEnded() {
  --connections;
  if (connections >= limits.maxConnections) return;
  setMaxPendingConnections(limits.maxConnections);
  if (isListening() && !acceptRetry->isActive()) resumeAccepting();
}

void HttpListener::acceptFailed(QAbstractSocket::SocketError) {
  HalvCore::Log(3, QStringLiteral("HTTP: cannot accept a connection: ") + errorString());
  acceptRetry->start();
}
