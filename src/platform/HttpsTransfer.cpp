#include "HttpsTransfer.h"

#include <QPointer>
#include <QUrl>

#include "CurlTransfer.h"
#include "ProxySettings.h"
#include "SystemLog.h"

namespace {
// What libcurl's callbacks reach: it lives as long as the transfer runs
// (its finished handler holds it), however soon the HttpsTransfer goes.
struct Link {
  QPointer<HttpsTransfer> owner;
  QByteArray headers;
};

// libcurl calls this once the connection (TLS included) is up, before the
// request is sent; the event waits for the loop, outside libcurl's call.
int onConnected(void* link, char*, char*, int, int) {
  QPointer<HttpsTransfer> owner = static_cast<Link*>(link)->owner;
  QMetaObject::invokeMethod(
      owner, [owner] { if (owner) emit owner->connected(); }, Qt::QueuedConnection);
  return CURL_PREREQFUNC_OK;
}

size_t keepHeader(char* data, size_t size, size_t count, void* link) {
  static_cast<Link*>(link)->headers.append(data, qsizetype(size * count));
  return size * count;
}
}  // namespace

HttpsTransfer::HttpsTransfer(QObject* parent) : QObject(parent) {}

HttpsTransfer::~HttpsTransfer() { abort(); }

QByteArray HttpsTransfer::encodeForm(const FormFields& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
  }
  return body;
}

void HttpsTransfer::postForm(const QString& url, const FormFields& fields) {
  abort();
  auto link = std::make_shared<Link>();
  link->owner = this;
  transfer = CurlTransfer::create(url);
  // The user's proxy, as every transfer of the program takes it.
  QString problem;
  const ProxySettings proxy = ProxyDiscovery::FromEnvironment(&problem);
  if (!problem.isEmpty()) SystemLog::write(QStringLiteral("HttpsTransfer: ") + problem);
  if (!proxy.host.isEmpty())
    transfer->setProxy(proxy.port > 0 ? proxy.host + QLatin1Char(':') + QString::number(proxy.port) : proxy.host,
                       proxy.userName, proxy.password);
  CURL* handle = transfer->handle();
  const QByteArray form = encodeForm(fields);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(form.size()));
  curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, form.constData());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &keepHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, link.get());
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &onConnected);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, link.get());
  transfer->setFinishedHandler([link](CurlTransfer& done, int result) {
    const QPointer<HttpsTransfer> self = link->owner;
    // An abandoned post ends here unheard.
    if (!self || self->transfer.get() != &done) return;
    const QString url = done.url();
    const int status = int(done.responseCode());
    const QByteArray body = done.body();
    const QByteArray replyHeaders = link->headers;
    self->transfer.reset();
    if (result == CURLE_OK) {
      emit self->replied(url, status, replyHeaders, body);
      return;
    }
    emit self->failed(result == CURLE_COULDNT_RESOLVE_HOST ? Failure::HostNotFound : Failure::Other, result,
                      QString::fromLatin1(curl_easy_strerror(CURLcode(result))));
  });
  transfer->start();
}

void HttpsTransfer::abort() {
  if (!transfer) return;
  transfer->cancel();
  transfer.reset();
}

bool HttpsTransfer::isRunning() const { return transfer && transfer->isRunning(); }
