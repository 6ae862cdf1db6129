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

// One served connection: its request-size count, its reading held back
// while its replies wait, and its idle timer. It is the socket's child, so it
// ends with the socket however the socket ends (the peer's close, the
// server's, the timer's), and only then frees its place among the served
// connections.
//
// How the server reads: at each readyRead it starts a read transaction if
// none is open, takes bytes until one request is complete, commits and
// answers it, and posts itself another readyRead while bytes remain. So each
// arrival, and each request after the first in one arrival, is one pass of
// readyRead, with this connection's slots before and after the server's.
class HttpListener::Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, HttpListener* listener)
      : QObject(socket), socket(socket), listener(listener), limits(listener->limits) {
    // The buffer holds no more than a request may have: a request that the
    // server has not completed when it has taken a full buffer is too large,
    // whatever followed it.
    socket->setReadBufferSize(limits.maxRequestBytes);
    idle.setSingleShot(true);
    idle.setInterval(limits.idleTimeout);
    connect(&idle, &QTimer::timeout, this, &Connection::closeIdle);
    // Connected before the server takes the socket, so this runs before the
    // server reads at each pass.
    connect(socket, &QTcpSocket::readyRead, this, &Connection::beforeServer);
    connect(socket, &QTcpSocket::bytesWritten, this, &Connection::repliesSent);
    idle.start();
  }
  ~Connection() override {
    if (listener) listener->connectionEnded();
  }

  // Called once the server has taken the socket: this runs after the
  // server's reading at each pass.
  void followServer() { connect(socket, &QTcpSocket::readyRead, this, &Connection::afterServer); }

 private:
  void beforeServer() {
    // A request the server has begun is its own to go on with.
    hiding = heldBack && !socket->isTransactionStarted();
    if (hiding) {
      // While held back the server must take nothing, not even requests
      // already here: what is here is read into a transaction of our own
      // for the server's pass, so it finds nothing, and given back after.
      socket->startTransaction();
      socket->skip(socket->bytesAvailable());
      return;
    }
    availableBeforeServer = socket->bytesAvailable();
  }

  void afterServer() {
    if (hiding) {
      hiding = false;
      socket->rollbackTransaction();
      return;
    }
    // A request the server could not parse ends the connection.
    if (socket->state() != QAbstractSocket::ConnectedState) return;
    const qint64 taken = availableBeforeServer - socket->bytesAvailable();
    // An open transaction is a request the server has begun and not
    // completed; everything it took in this pass belongs to it.
    if (socket->isTransactionStarted()) {
      requestBytes += taken;
      if (requestBytes >= limits.maxRequestBytes) refuseTooLarge();
      return;
    }
    // A request completed: the next one starts from nothing and has its own
    // time.
    requestBytes = 0;
    idle.start();
    if (socket->bytesToWrite() > limits.maxUnsentBytes) holdBack();
  }

  void holdBack() {
    heldBack = true;
    // Nothing more comes in from the system (a byte at most, when nothing
    // is buffered): its buffers fill and the client's sending stops.
    socket->setReadBufferSize(1);
  }

  void repliesSent() {
    if (!heldBack || socket->bytesToWrite() > limits.maxUnsentBytes) return;
    heldBack = false;
    socket->setReadBufferSize(limits.maxRequestBytes);
    // Requests that arrived meanwhile are read as the server would have
    // read them.
    if (socket->bytesAvailable() > 0)
      QMetaObject::invokeMethod(socket, &QTcpSocket::readyRead, Qt::QueuedConnection);
  }

  void refuseTooLarge() {
    // The server must not read it: its reading ends here, on every path.
    disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    HalvCore::Log(3, QStringLiteral("HTTP: a request of more than ") + QString::number(limits.maxRequestBytes) +
                         QStringLiteral(" bytes refused"));
    socket->write(kTooLargeReply);
    // Stops reading at once and closes once the reply is written.
    socket->disconnectFromHost();
  }

  void closeIdle() {
    HalvCore::Log(1, heldBack ? QStringLiteral("HTTP: a connection that does not take its replies closed")
                              : QStringLiteral("HTTP: a connection without a complete request closed"));
    socket->abort();
    // The server deletes a socket when it disconnects, but not one whose
    // signals it has cut after a request it could not parse.
    socket->deleteLater();
  }

  QTcpSocket* socket;
  QPointer<HttpListener> listener;
  const Limits limits;
  // Bytes the server has taken of the request it has not completed.
  qint64 requestBytes = 0;
  qint64 availableBeforeServer = 0;
  bool heldBack = false;
  bool hiding = false;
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
