#pragma once
#include <curl/curl.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

class CurlTransfer;
class QSocketNotifier;

// libcurl's multi interface on the Qt event loop: libcurl names the sockets
// it waits on and the time of its next time-out, a socket notifier per
// socket and one single-shot timer wake it exactly then. Idle, it costs
// nothing; no call blocks. One object for the program, made with the first
// transfer and gone with the application object.
class CurlMulti : public QObject {
  Q_OBJECT
 public:
  static CurlMulti& instance();
  ~CurlMulti() override;

  void add(std::shared_ptr<CurlTransfer> transfer);
  // Ends a running transfer from the event loop with result 42.
  void abortSoon(CurlTransfer* transfer);
  int runningTransfers() const { return int(transfers.size()); }

 private:
  CurlMulti();
  struct SocketWatch;

  static int socketCallback(CURL* easy, curl_socket_t socket, int what, void* self, void* watch);
  static int timerCallback(CURLM* multi, long timeoutMs, void* self);
  void watchSocket(curl_socket_t socket, int what, SocketWatch* watch);
  void socketAction(curl_socket_t socket, int events);
  // Hands every transfer that libcurl reports done to its finished handler.
  void finishDone();
  void finish(CURL* easy, int result);

  CURLM* multi = nullptr;
  QTimer timeout;
  std::map<CURL*, std::shared_ptr<CurlTransfer>> transfers;
  std::map<curl_socket_t, SocketWatch*> sockets;
};
