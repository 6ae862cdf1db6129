#include "UpdateDownload.h"

#include <QProgressBar>
#include <algorithm>

#include "UpdateWindow.h"
#include "UpdaterEngine.h"
#include "core/HalvCore.h"
#include "platform/CurlTransfer.h"
#include "platform/Dialogs.h"

namespace {

constexpr long kHttpOk = 200;

// Read top to bottom: libcurl's results first, then a status that replaces them.
struct DetailText {
  long code;
  const char* text;
};
const DetailText kResultDetails[] = {
    {CURLE_COULDNT_RESOLVE_PROXY, "Failed to find IP for proxy server."},
    {CURLE_COULDNT_RESOLVE_HOST, "Failed to find IP for update server."},
    {CURLE_COULDNT_CONNECT, "Failed to connect to server."},
    {CURLE_OUT_OF_MEMORY, "Out of memory."},
};
const DetailText kResponseDetails[] = {
    {404, "File not found on server."},
    {500, "Internal Server Error."},
    {503, "Service Unavailable."},
};

QString detailFor(int result, long responseCode) {
  QString detail;
  for (const DetailText& d : kResultDetails)
    if (d.code == result) detail = QString::fromLatin1(d.text);
  for (const DetailText& d : kResponseDetails)
    if (d.code == responseCode) detail = QString::fromLatin1(d.text);
  return detail;
}

}  // namespace

UpdateDownload::UpdateDownload(UpdateWindow* window) : window(window) {}

UpdateWindow* UpdateDownload::openWindow() const {
  return window && !window->isClosed() ? window.data() : nullptr;
}

void UpdateDownload::start() {
  UpdateWindow* w = openWindow();
  if (!w) return;
  transfer = CurlTransfer::create(w->DownloadURL);
  // A body longer than the feed says fails the length test anyway; it is
  // not held in memory to find that out.
  transfer->setBodyLimit(std::clamp<qint64>(w->DownloadLength, 0, kMaxInstallerBytes));
  // The handlers hold this controller, so it lives as long as its transfer runs.
  std::shared_ptr<UpdateDownload> self = shared_from_this();
  transfer->setFinishedHandler([self](CurlTransfer& t, int result) { self->CURLDownloadFinished(t, result); });
  transfer->setProgressHandler([self](qint64 total, qint64 now, qint64, qint64) {
    return self->CURLProgress(total, now);
  });
  UpdaterEngine::ApplyProxyHolder(w->sock, *transfer);
  UpdaterEngine::CURLConfigure(*transfer);
  UpdaterEngine::CURLRun(transfer);
}

void UpdateDownload::cancel() {
  if (transfer) transfer->cancel();
}

bool UpdateDownload::CURLProgress(qint64 downloadTotal, qint64 downloaded) {
  UpdateWindow* w = openWindow();
  if (!w) return true;
  // Without a total (no Content-Length yet) nothing is known: 0.
  const qint64 percent = downloadTotal > 0 ? std::clamp<qint64>(downloaded * 100 / downloadTotal, 0, 100) : 0;
  w->bar->setValue(int(percent));
  return false;
}

void UpdateDownload::CURLDownloadFinished(CurlTransfer& finished, int result) {
  // Released when this handler returns; nothing else holds the transfer then.
  std::shared_ptr<CurlTransfer> keep = std::move(transfer);
  UpdateWindow* w = openWindow();
  if (w && w->CURLForDownload.get() == this) w->CURLForDownload.reset();
  const long responseCode = finished.responseCode();
  if (result == CURLE_OK && responseCode == kHttpOk) {
    if (w) w->SockPageReceived(finished.body());
    return;
  }
  if (finished.bodyOverLimit() && responseCode == kHttpOk) {
    // More bytes than the feed gave: the length test's failure, nothing written.
    HalvCore::Log(2, QStringLiteral("Update download longer than the %1 bytes expected")
                         .arg(w ? w->DownloadLength : 0));
    if (w) Dialogs::message(UpdateWindow::kFailedToDownloadFile.text());
    return;
  }
  UpdaterEngine::WriteUpdaterLog(finished.trace());
  if (!w) return;
  UpdaterEngine::SetLastUpdateVersion(QString());
  if (result == CURLE_ABORTED_BY_CALLBACK) return;
  Dialogs::message(FailureMessage(result, responseCode));
}

QString UpdateDownload::FailureMessage(int result, long responseCode) {
  const QString newline = QStringLiteral("\n");
  return UpdateWindow::kNetworkError.text() + newline + newline +
         QStringLiteral("Result: %1 Response: %2").arg(result).arg(responseCode) + newline +
         detailFor(result, responseCode);
}
