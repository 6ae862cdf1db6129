#pragma once
#include <curl/curl.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// One HTTPS transfer of libcurl, run with every other transfer of the program
// on the Qt event loop (CurlMulti): nothing waits for the network.
//
// Only https is fetched, redirects included, and the server's certificate and
// host name are always verified, against the system's authorities and those
// of the PEM file named by KORVEL_CA_FILE. No proxy is used unless setProxy
// names one (libcurl would otherwise read the environment by itself and write
// the proxy's credentials into its trace).
class CurlTransfer : public std::enable_shared_from_this<CurlTransfer> {
 public:
  // result is libcurl's result code, 0 for success.
  using FinishedHandler = std::function<void(CurlTransfer& transfer, int result)>;
  // Byte counts; returning true aborts the transfer (result 42).
  using ProgressHandler = std::function<bool(qint64 downloadTotal, qint64 downloaded,
                                             qint64 uploadTotal, qint64 uploaded)>;

  static constexpr int kResultAbortedByCallback = CURLE_ABORTED_BY_CALLBACK;
  // The trace keeps no more than this; a longer one ends with a note.
  static constexpr qsizetype kMaxTraceBytes = 1 << 20;

  static std::shared_ptr<CurlTransfer> create(const QString& url);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // For further options (a form post, time-outs) before start().
  CURL* handle() const { return easy; }

  // proxy is "host", "host:port" or "scheme://host:port"; empty for none.
  // The credentials go to libcurl apart from the address and are removed
  // from the trace.
  void setProxy(const QString& proxy, const QString& userName = QString(),
                const QString& password = QString());
  // A successful response's body longer than this ends the transfer
  // (libcurl's write error) with bodyOverLimit() true; an error page is cut
  // there and the transfer goes on. Negative: no limit.
  void setBodyLimit(qint64 maxBytes) { bodyLimit = maxBytes; }
  void setFinishedHandler(FinishedHandler handler) { onFinished = std::move(handler); }
  void setProgressHandler(ProgressHandler handler);

  // Attaches the transfer to the program's transfers; it stays alive until
  // its finished handler has run, whoever else holds it.
  void start();
  // Ends a running transfer soon with result 42; its finished handler runs
  // from the event loop, never inside this call.
  void cancel();
  bool isRunning() const { return running; }
  bool isCancelled() const { return cancelled; }

  QString url() const { return address; }
  // The last HTTP status received; 0 when no response arrived.
  long responseCode() const { return lastResponseCode; }
  const QByteArray& body() const { return received; }
  bool bodyOverLimit() const { return overLimit; }
  // libcurl's informational and header lines, as libcurl wrote them
  // ("* ", "< ", "> " before each), with authorisation headers and proxy
  // credentials replaced by "[hidden]".
  const QByteArray& trace() const { return traceText; }

 private:
  friend class CurlMulti;
  explicit CurlTransfer(const QString& url);

  static size_t writeBody(char* data, size_t size, size_t count, void* self);
  static int debugRecord(CURL* handle, curl_infotype type, char* data, size_t size, void* self);
  static int progress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                      curl_off_t uploadTotal, curl_off_t uploaded);
  void appendTrace(curl_infotype type, QByteArray record);
  // Called by CurlMulti once libcurl has let go of the transfer.
  void finished(int result);

  CURL* easy = nullptr;
  QString address;
  QList<QByteArray> secrets;
  FinishedHandler onFinished;
  ProgressHandler onProgress;
  QByteArray received;
  QByteArray traceText;
  qint64 bodyLimit = -1;
  long lastResponseCode = 0;
  bool overLimit = false;
  bool traceCut = false;
  bool running = false;
  bool cancelled = false;
};
