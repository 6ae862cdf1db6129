#pragma once
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <utility>

// An HTTPS server on 127.0.0.1 for tests of the program's transfers, with a
// certificate authority of its own that openssl makes for the test run. The
// server's certificate names 127.0.0.1 and localhost. Point KORVEL_CA_FILE
// at caFile() and the program verifies the server as it verifies any other;
// verification is never turned off.
class TestHttpsServer : public QAbstractHttpServer {
 public:
  struct Reply {
    // Written as {status, body} or longer; what is left out takes these.
    Reply(int status = 200, QByteArray body = {}, QByteArray contentType = "application/octet-stream",
          QByteArray location = {})
        : status(status), body(std::move(body)), contentType(std::move(contentType)), location(std::move(location)) {}
    int status;
    QByteArray body;
    QByteArray contentType;
    QByteArray location;  // sent as Location when not empty
  };

  TestHttpsServer();

  // False (with the reason in error()) when the certificates or the listening
  // socket could not be made.
  bool ok() const { return problem.isEmpty(); }
  QString error() const { return problem; }

  // What a path answers; unknown paths answer 404.
  void setReply(const QString& path, const Reply& reply) { replies[path] = reply; }
  QString hostAndPort() const;
  QString url(const QString& path) const { return QStringLiteral("https://") + hostAndPort() + path; }
  QString caFile() const;
  // The authority's files, for a test that needs a second, untrusted one.
  static bool makeAuthority(const QString& folder, QString* error);

  // Every path requested, in order, and each request's method, headers
  // ("Name: value" lines) and body.
  QStringList requested;
  struct Request {
    QByteArray method;
    QList<QByteArray> headers;
    QByteArray body;
  };
  QList<Request> requests;

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  QTemporaryDir folder;
  quint16 port = 0;
  QString problem;
  std::map<QString, Reply> replies;
};
