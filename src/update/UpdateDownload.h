#pragma once
#include <QPointer>
#include <memory>

class CurlTransfer;
class UpdateWindow;

// The installer download of one update window. It owns the transfer, so the
// transfer outlives a window that is closed while it runs; every call into
// the window is made only while the window is still there and open.
class UpdateDownload : public std::enable_shared_from_this<UpdateDownload> {
 public:
  // Installers larger than this are refused like a wrong length.
  static constexpr qint64 kMaxInstallerBytes = qint64(1) << 30;

  explicit UpdateDownload(UpdateWindow* window);

  // Starts the transfer of the window's DownloadURL through its proxy.
  void start();
  // The window closed: the transfer ends with result 42.
  void cancel();

  // The transfer's handlers.
  bool CURLProgress(qint64 downloadTotal, qint64 downloaded);
  void CURLDownloadFinished(CurlTransfer& transfer, int result);

  // The message for a failed transfer: kNetworkError, an empty line, the
  // result and response codes and the detail line.
  static QString FailureMessage(int result, long responseCode);

 private:
  UpdateWindow* openWindow() const;

  QPointer<UpdateWindow> window;
  std::shared_ptr<CurlTransfer> transfer;
};
