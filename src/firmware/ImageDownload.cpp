/*
 * Fetches an address into memory and hands the body to FirmwareTemp::WriteFile only after every
 * check has passed, so a failed transfer leaves the target as it was. The call blocks its caller
 * in a local event loop, which ends when the reply finishes, whether by itself or because the time
 * or size guard aborted it.
 */
#include "ImageDownload.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "FirmwareTemp.h"
#include "core/HalvCore.h"

namespace ImageDownload {
namespace {
// Zero means no override, so timeoutMs() then gives the default.
int timeoutOverride = 0;

bool fail(QString* why, const QString& text) {
  if (why) *why = text;
  return false;
}

// The system's authorities plus those the user named; verification stays on.
QSslConfiguration trustConfiguration() {
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setPeerVerifyMode(QSslSocket::VerifyPeer);
  const QString caFile = qEnvironmentVariable("KORVEL_CA_FILE");
  if (!caFile.isEmpty()) {
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(caFile, QSsl::Pem);
    // An unreadable certificate file is logged but does not stop the fetch; the system's
    // authorities still apply.
    if (extra.isEmpty())
      HalvCore::Log(3, QStringLiteral("ImageDownload: no certificate read from KORVEL_CA_FILE ") + caFile);
    config.addCaCertificates(extra);
  }
  return config;
}
}  // namespace

void setTimeoutMs(int milliseconds) { timeoutOverride = milliseconds > 0 ? milliseconds : 0; }
int timeoutMs() { return timeoutOverride > 0 ? timeoutOverride : kDefaultTimeoutMs; }

bool Fetch(const QString& address, const QString& targetFile, QString* why) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return fail(why, QStringLiteral("not an http or https address"));
  if (targetFile.isEmpty()) return fail(why, QStringLiteral("no place to keep the image"));

  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  request.setSslConfiguration(trustConfiguration());
  // Redirects are followed, but never from https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // This limit concerns a transfer that stalls and starts anew with each progress. The timer below
  // caps the whole fetch: at 5000 ms, a server sending one byte a second never stalls, yet is cut
  // off after five seconds.
  request.setTransferTimeout(timeoutMs());

  QNetworkReply* reply = manager.get(request);
  QEventLoop loop;
  bool timedOut = false;
  bool tooLarge = false;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
    // Exactly 16777216 bytes still pass. The flag is set before the abort so that a further
    // progress signal cannot abort again.
    if (received > kMaxImageBytes && !tooLarge) {
      tooLarge = true;
      reply->abort();
    }
  });
  // An abort also emits finished, so both guards leave the loop through this connection.
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  limit.start(timeoutMs());
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  limit.stop();

  // All that is needed from the reply is copied out before it is released.
  const QByteArray body = reply->readAll();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  const QString errorText = reply->errorString();
  reply->deleteLater();

  // The guards are asked before the network error, because their own abort shows up there as a
  // cancelled operation and would hide the real reason.
  if (timedOut) return fail(why, QStringLiteral("no complete answer within %1 ms").arg(timeoutMs()));
  if (tooLarge || body.size() > kMaxImageBytes) return fail(why, QStringLiteral("the answer is larger than an image can be"));
  if (error != QNetworkReply::NoError) return fail(why, errorText);
  // A reply without a status code reads as 0 and fails here too.
  if (status < 200 || status > 299) return fail(why, QStringLiteral("HTTP status %1").arg(status));
  QString writeError;
  if (!FirmwareTemp::WriteFile(targetFile, body, &writeError)) return fail(why, writeError);
  return true;
}

}  // namespace ImageDownload
