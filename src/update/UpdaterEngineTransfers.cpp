// The feed transfer, the options both update transfers share, the proxy they
// use and the trace a failed one leaves in "Updater.log".
#include <QDir>
#include <QStringDecoder>

#include "UpdaterEngine.h"
#include "core/HalvCore.h"
#include "platform/CurlTransfer.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/ProxySettings.h"

namespace UpdaterEngine {
namespace {

// These are long because curl_easy_setopt is variadic and reads numeric options as long; a plain
// int would be passed with the wrong size on many platforms.
constexpr long kMaxRedirects = 3;
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kHttpOk = 200;

// Filled by CURLSearchUpdate and emptied when the transfer finishes.
std::shared_ptr<CurlTransfer>& feedTransfer() {
  static std::shared_ptr<CurlTransfer> transfer;
  return transfer;
}

}  // namespace

void SetSocketProxy(ProxyHolder& holder) {
  QString problem;
  const ProxySettings proxy = ProxyDiscovery::FromEnvironment(&problem);
  // A reported problem is only logged; the fields that were found are still applied below.
  if (!problem.isEmpty()) HalvCore::Log(2, problem);
  // Only what the platform names replaces what the holder has.
  if (!proxy.host.isEmpty()) holder.HTTPProxyAddress = proxy.host;
  if (proxy.port > 0) holder.HTTPProxyPort = proxy.port;
  if (!proxy.userName.isEmpty()) holder.userName = proxy.userName;
  if (!proxy.password.isEmpty()) holder.password = proxy.password;
}

QString ProxyText(const ProxyHolder& holder) {
  if (holder.HTTPProxyAddress.isEmpty()) return QString();
  if (holder.HTTPProxyPort > 0) return holder.HTTPProxyAddress + u':' + QString::number(holder.HTTPProxyPort);
  return holder.HTTPProxyAddress;
}

void ApplyProxyHolder(const ProxyHolder& holder, CurlTransfer& transfer) {
  // User name and password count only together with an address; without one the transfer's proxy
  // settings stay untouched.
  if (holder.HTTPProxyAddress.isEmpty()) return;
  transfer.setProxy(ProxyText(holder), holder.userName, holder.password);
}

void CURLConfigure(CurlTransfer& transfer) {
  CURL* easy = transfer.handle();
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
  // Without this a redirect would end the transfer with a 3xx code and fail the test for 200. A
  // fourth redirect exceeds the limit below and ends in an error.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Bounds only the connection phase, not the time the body takes.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
}

void CURLRun(const std::shared_ptr<CurlTransfer>& transfer) { transfer->start(); }

void CURLSearchUpdate() {
  std::shared_ptr<CurlTransfer> transfer = CurlTransfer::create(URL());
  // The limit, handler, proxy and options all have to be in place before CURLRun starts the
  // transfer.
  transfer->setBodyLimit(kMaxFeedBytes);
  transfer->setFinishedHandler(&CURLSearchUpdateFinished);
  ProxyHolder proxy;
  SetSocketProxy(proxy);
  ApplyProxyHolder(proxy, *transfer);
  CURLConfigure(*transfer);
  CURLRun(transfer);
  feedTransfer() = transfer;
}

std::shared_ptr<CurlTransfer> CURLForSearchUpdate() { return feedTransfer(); }

void CURLSearchUpdateFinished(CurlTransfer& transfer, int result) {
  // Emptied first, so that CURLForSearchUpdate already gives none while GotXML or a dialog runs.
  feedTransfer().reset();
  const long responseCode = transfer.responseCode();
  // By default libcurl reports CURLE_OK for a 404 page too, so the response code has to be tested
  // as well.
  if (result == CURLE_OK && responseCode == kHttpOk) {
    GotXML(transfer.body());
    return;
  }
  WriteUpdaterLog(transfer.trace());
  if (transfer.bodyOverLimit() && responseCode == kHttpOk) {
    // Far larger than any feed: refused like a feed that is not XML.
    HalvCore::Log(3, QStringLiteral("Update feed refused: more than %1 bytes").arg(kMaxFeedBytes));
    Dialogs::message(kFailedToFindUpdate.text());
    return;
  }
  // Other failures, such as a timeout, reach only the logs and show no dialog.
  HalvCore::Log(1, QStringLiteral("Update feed transfer failed: result %1, response %2").arg(result).arg(responseCode));
}

QString UpdaterLogPath() { return QDir(Paths::preferencesFolder()).filePath(QStringLiteral("Updater.log")); }

void WriteUpdaterLog(const QByteArray& trace) {
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  // decode converts lazily, on assignment to the QString, so hasError means something only after
  // this line. Stateless makes a sequence cut off at the end count as an error.
  QString text = utf8.decode(trace);
  // Latin-1 maps each byte to a character, so this fallback cannot fail.
  if (utf8.hasError()) text = QString::fromLatin1(trace);
  // Pairs go first; otherwise the next step would turn each "\r\n" into two line ends.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QString error;
  if (!HalvCore::WriteFileWhole(UpdaterLogPath(), text.toUtf8(), &error))
    HalvCore::Log(1, QStringLiteral("Updater.log not written: %1").arg(error));
}

}  // namespace UpdaterEngine
