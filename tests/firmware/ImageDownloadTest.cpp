// The programmer window's image download against a server on loopback:
// http and https (our own test authority, trusted only through
// KORVEL_CA_FILE), an error status, a server that never answers, addresses
// of other schemes, and the message the window shows on failure.
#include <gtest/gtest.h>

#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "KbootTestSupport.h"
#include "firmware/ImageDownload.h"

namespace {
const QByteArray kImage = "S00600004844521B\nS9030000FC\n";

// Answers GET /image with the image, /missing with 404, /stall never.
class TinyServer : public QObject {
 public:
  // Port 0 lets the system pick a free port, which url() reads back. The server is not owned and
  // must outlive this object.
  explicit TinyServer(QTcpServer* server) : server(server) {
    server->listen(QHostAddress::LocalHost, 0);
    // With a QSslServer this signal comes only after the TLS handshake, so the same class can
    // serve both http and https.
    QObject::connect(server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
  }
  QString url(const QString& scheme, const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(this->server->serverPort()).arg(path);
  }

 private:
  void accept() {
    // One signal may stand for several waiting connections, so the queue is emptied. The sockets
    // belong to the server and go with it.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        const QByteArray request = socket->readAll();
        // The space after the path ends the match, so a longer path such as "/images" gets no
        // answer.
        if (request.startsWith("GET /image ")) {
          // The socket is not closed from this side, so the length, 28 bytes for this image, is
          // what tells the client that the body is complete.
          socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kImage.size()) +
                        "\r\nConnection: close\r\n\r\n" + kImage);
        } else if (request.startsWith("GET /missing ")) {
          socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
        }
        // "/stall": no answer at all.
      });
    }
  }
  QTcpServer* server;
};

QString tls(const char* name) { return QStringLiteral(KORVEL_TEST_DATA "/tls/") + QLatin1String(name); }

struct Download : ::testing::Test {
  // The short limit keeps the "/stall" case to about a second.
  Download() { ImageDownload::setTimeoutMs(1000); }
  ~Download() override {
    ImageDownload::setTimeoutMs(0);
    qunsetenv("KORVEL_CA_FILE");
  }
  QString target() const { return dir.filePath("temp-file.s19"); }
  // A file that cannot be opened reads as empty, which never equals the image, so a missing
  // download fails the comparison.
  QByteArray written() const {
    QFile f(target());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

TEST_F(Download, HttpFetchesTheImageWhole) {
  QTcpServer tcp;
  TinyServer server(&tcp);
  QString why;
  EXPECT_TRUE(ImageDownload::Fetch(server.url("http", "/image"), target(), &why)) << why.toStdString();
  EXPECT_EQ(written(), kImage);
}

TEST_F(Download, FailuresLeaveNoFile) {
  QTcpServer tcp;
  TinyServer server(&tcp);
  // The file address names something that exists on a Unix system, so it has to fail for its
  // scheme and not for a missing file.
  const QString cases[] = {server.url("http", "/missing"), server.url("http", "/stall"), "ftp://127.0.0.1/image",
                           "file:///etc/passwd", "not an address", ""};
  for (const QString& address : cases) {
    QString why;
    EXPECT_FALSE(ImageDownload::Fetch(address, target(), &why)) << address.toStdString();
    EXPECT_FALSE(why.isEmpty()) << address.toStdString();
    // The cases share one target, so a file left by any of them would show here.
    EXPECT_FALSE(QFile::exists(target())) << address.toStdString();
  }
}

// The certificate and key must be in place before a TinyServer starts listening on this server, so
// the constructor loads them.
struct HttpsDownload : Download {
  HttpsDownload() {
    QFile certFile(tls("server.pem")), keyFile(tls("server.key"));
    certFile.open(QIODevice::ReadOnly);
    keyFile.open(QIODevice::ReadOnly);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
    // This concerns the server's side only: it asks the client for no certificate. The client's
    // check of the server is unaffected.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl.setSslConfiguration(config);
  }
  QSslServer ssl;
};

TEST_F(HttpsDownload, VerifiesTheServerAndTrustsOnlyTheNamedAuthority) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
  TinyServer server(&ssl);
  QString why;
  // Both fetches use the same server and address, and only the variable changes between them. The
  // first refusal therefore comes from the unknown authority, and the variable must take effect
  // without a restart.
  EXPECT_FALSE(ImageDownload::Fetch(server.url("https", "/image"), target(), &why));
  EXPECT_FALSE(QFile::exists(target()));
  qputenv("KORVEL_CA_FILE", tls("ca.pem").toLocal8Bit());
  EXPECT_TRUE(ImageDownload::Fetch(server.url("https", "/image"), target(), &why)) << why.toStdString();
  EXPECT_EQ(written(), kImage);
}

TEST_F(Download, TheWindowKeepsItsPathFieldAndProgramsTheDownload) {
  QTcpServer tcp;
  TinyServer server(&tcp);
  kboottest::KbootFixture f;
  kbootWindow* w = f.window();
  // An earlier path is put in first so that a download overwriting the field would be noticed.
  w->FilePathField->setText("/earlier.s19");
  w->FileURLField->setText(server.url("http", "/image"));
  // The checks follow directly, so the click must not return before the download has ended.
  w->DownloadButton->click();
  EXPECT_EQ(w->FilePathField->text(), "/earlier.s19");
  EXPECT_TRUE(kbootModule::localFilePath.endsWith("/temp-file.s19")) << kbootModule::localFilePath.toStdString();
  QFile image(kbootModule::localFilePath);
  ASSERT_TRUE(image.open(QIODevice::ReadOnly));
  EXPECT_EQ(image.readAll(), kImage);
  // Only the group and other bits of the folder holding the download are kept by the mask. An
  // empty result means that these have neither read nor write permission there.
  EXPECT_EQ(QFileInfo(QFileInfo(kbootModule::localFilePath).path()).permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  kbootModule::mfgProgramModule();
  // Counting from 0, the image path is argument 3 of the second run, after "-u", the USB ids and
  // the command name.
  EXPECT_EQ(f.runner->runs[1].arguments.value(3), kbootModule::localFilePath);

  const QString missing = server.url("http", "/missing");
  w->FileURLField->setText(missing);
  // A failed download must leave the path of the last good one in force.
  const QString before = kbootModule::localFilePath;
  w->DownloadButton->click();
  EXPECT_EQ(kbootModule::localFilePath, before);
  // The whole list is compared, so this also shows that the successful download and the
  // programming raised no message.
  EXPECT_EQ(f.messages(), QStringList{"KBOOT Programmer: Failed to download " + missing});
}

}  // namespace
