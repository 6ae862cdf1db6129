#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class CurlTransfer;

// An HTTPS form post with the events of a socket object: connected, replied
// or failed, each on the event loop. The transfer is a CurlTransfer, so the
// server's certificate and host name are always verified (KORVEL_CA_FILE adds
// authorities) and only https is spoken; a post follows no redirect.
class HttpsTransfer : public QObject {
  Q_OBJECT
 public:
  enum class Failure { HostNotFound, Other };
  Q_ENUM(Failure)
  using FormFields = std::vector<std::pair<QString, QString>>;

  explicit HttpsTransfer(QObject* parent = nullptr);
  ~HttpsTransfer() override;

  // Starts a POST of fields as application/x-www-form-urlencoded; a post
  // still running is abandoned first. Returns at once.
  void postForm(const QString& url, const FormFields& fields);
  void abort();
  bool isRunning() const;

  // The URL-encoded form of fields, in their order (UTF-8, every byte but
  // the unreserved ones percent-encoded).
  static QByteArray encodeForm(const FormFields& fields);

 signals:
  // The connection to the server is up, before the request goes out.
  void connected();
  // The reply is complete: HTTP status, raw header lines and body.
  void replied(const QString& url, int status, const QByteArray& headers, const QByteArray& body);
  // The post failed; curlCode and errorText say how.
  void failed(HttpsTransfer::Failure failure, int curlCode, const QString& errorText);

 private:
  std::shared_ptr<CurlTransfer> transfer;
};
