/*
 * Runs openssl in the temporary folder to make an authority and a server certificate signed by it,
 * then answers HTTPS requests on a loopback port with the replies a test has set. The
 * constructor's steps run in a fixed order, since each uses files left by earlier ones, and the
 * first failure ends it with the reason in problem, which ok() looks at. After that, handleRequest
 * records what arrives and looks up the path in replies; a path without a reply falls through to
 * missingHandler.
 */
#include "TestHttpsServer.h"

#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>

namespace {

// Blocks for up to 30 seconds. A program that cannot be started also ends up here as a failed
// wait, and the message then has no error output after the colon.
bool runOpenssl(const QString& folder, const QStringList& arguments, QString* error) {
  QProcess openssl;
  openssl.setWorkingDirectory(folder);
  openssl.start(QStringLiteral("openssl"), arguments);
  if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
      openssl.exitCode() != 0) {
    *error = QStringLiteral("openssl %1 failed: %2")
                 .arg(arguments.value(0), QString::fromLocal8Bit(openssl.readAllStandardError()));
    return false;
  }
  return true;
}

// An unreadable file gives an empty array, which loads as a null certificate or key, so the
// constructor's null check covers this case too.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// With -nodes the key is written unencrypted, so openssl does not stop to ask for a passphrase and
// QSslKey can load it without one.
const QStringList kEcKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

}  // namespace

// The -x509 option makes req write a self-signed certificate instead of a signing request. The
// constructor later signs with the ca.pem and ca.key left in the folder.
bool TestHttpsServer::makeAuthority(const QString& folder, QString* error) {
  return runOpenssl(folder,
                    QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey +
                        QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                    QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                    QStringLiteral("-subj"), QStringLiteral("/CN=Korvel Test Authority")},
                    error);
}

TestHttpsServer::TestHttpsServer() {
  const QString dir = folder.path();
  QFile extensions(QDir(dir).filePath(QStringLiteral("server.ext")));
  if (!extensions.open(QIODevice::WriteOnly)) {
    problem = QStringLiteral("cannot write the certificate extensions");
    return;
  }
  extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
  // Closing flushes the text to disk before openssl, a separate process, reads it.
  extensions.close();
  if (!makeAuthority(dir, &problem)) return;
  if (!runOpenssl(dir,
                  QStringList{QStringLiteral("req")} + kEcKey +
                      QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                  QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
                  &problem))
    return;
  if (!runOpenssl(dir,
                  {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                   QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                   QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-extfile"), QStringLiteral("server.ext"), QStringLiteral("-out"),
                   QStringLiteral("server.pem")},
                  &problem))
    return;
  const QSslCertificate certificate(readAll(QDir(dir).filePath(QStringLiteral("server.pem"))), QSsl::Pem);
  // The algorithm given here must agree with the key type in kEcKey, or the key loads as null.
  const QSslKey key(readAll(QDir(dir).filePath(QStringLiteral("server.key"))), QSsl::Ec, QSsl::Pem);
  if (certificate.isNull() || key.isNull()) {
    problem = QStringLiteral("the server's certificate or key does not load");
    return;
  }
  // Must come before listen(), which uses this certificate and key for the port it opens.
  sslSetup(certificate, key);
  // Port 0 lets the system pick a free port, so servers can run side by side; listen() returns the
  // chosen port, or 0 on failure.
  port = listen(QHostAddress::LocalHost, 0);
  if (port == 0) problem = QStringLiteral("cannot listen on 127.0.0.1");
}

QString TestHttpsServer::hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

QString TestHttpsServer::caFile() const { return QDir(folder.path()).filePath(QStringLiteral("ca.pem")); }

bool TestHttpsServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  // The query is left out: a request for /a?x=1 is recorded and looked up as /a.
  const QString path = request.url().path();
  requested.append(path);
  Request kept;
  kept.method = request.method() == QHttpServerRequest::Method::Post ? "POST"
                : request.method() == QHttpServerRequest::Method::Get ? "GET"
                                                                      : "OTHER";
  for (const auto& [name, value] : request.headers()) kept.headers.append(name + ": " + value);
  kept.body = request.body();
  requests.append(kept);
  const auto found = replies.find(path);
  // Returning false makes the base class call missingHandler. The request is already recorded by
  // then, so tests see unanswered paths as well.
  if (found == replies.end()) return false;
  const Reply& reply = found->second;
  QHttpServerResponder responder = makeResponder(request, socket);
  const auto status = QHttpServerResponder::StatusCode(reply.status);
  if (reply.location.isEmpty())
    responder.write(reply.body, {{"Content-Type", reply.contentType}}, status);
  else
    responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Location", reply.location}}, status);
  return true;
}

void TestHttpsServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  makeResponder(request, socket).write(QByteArrayLiteral("not here"), QByteArrayLiteral("text/plain"),
                                       QHttpServerResponder::StatusCode::NotFound);
}
