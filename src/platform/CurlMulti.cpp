#include "CurlMulti.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>

#include "CurlTransfer.h"

struct CurlMulti::SocketWatch {
  std::unique_ptr<QSocketNotifier> read;
  std::unique_ptr<QSocketNotifier> write;
};

namespace {
QPointer<CurlMulti> g_multi;

// A notifier may be the one whose signal is being handled when libcurl lets
// go of its socket, so it is switched off and deleted later, never at once.
void retire(std::unique_ptr<QSocketNotifier>& notifier) {
  if (!notifier) return;
  notifier->setEnabled(false);
  notifier.release()->deleteLater();
}
}  // namespace

CurlMulti& CurlMulti::instance() {
  if (!g_multi) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(initialised);
    g_multi = new CurlMulti();
  }
  return *g_multi;
}

CurlMulti::CurlMulti() : QObject(QCoreApplication::instance()) {
  multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::socketCallback);
  curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::timerCallback);
  curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, this, [this] { socketAction(CURL_SOCKET_TIMEOUT, 0); });
}

CurlMulti::~CurlMulti() {
  // The program is ending: transfers still running are dropped without
  // their handlers, which would reach objects already gone.
  for (auto& [easy, transfer] : transfers) {
    curl_multi_remove_handle(multi, easy);
    transfer->running = false;
  }
  transfers.clear();
  for (auto& [socket, watch] : sockets) delete watch;
  sockets.clear();
  curl_multi_cleanup(multi);
}

void CurlMulti::add(std::shared_ptr<CurlTransfer> transfer) {
  CURL* easy = transfer->handle();
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    // Reported like any failed transfer, so its owner never waits for nothing.
    QTimer::singleShot(0, this, [transfer] { transfer->finished(CURLE_FAILED_INIT); });
    return;
  }
  transfer->running = true;
  transfers[easy] = std::move(transfer);
}

void CurlMulti::abortSoon(CurlTransfer* transfer) {
  CURL* easy = transfer->handle();
  QTimer::singleShot(0, this, [this, easy] {
    if (transfers.count(easy)) finish(easy, CURLE_ABORTED_BY_CALLBACK);
  });
}

int CurlMulti::socketCallback(CURL*, curl_socket_t socket, int what, void* self, void* watch) {
  static_cast<CurlMulti*>(self)->watchSocket(socket, what, static_cast<SocketWatch*>(watch));
  return 0;
}

int CurlMulti::timerCallback(CURLM*, long timeoutMs, void* self) {
  // libcurl must not be called back from here; the timer does it from the loop.
  auto* me = static_cast<CurlMulti*>(self);
  if (timeoutMs < 0)
    me->timeout.stop();
  else
    me->timeout.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
  return 0;
}

void CurlMulti::watchSocket(curl_socket_t socket, int what, SocketWatch* watch) {
  if (what == CURL_POLL_REMOVE) {
    if (watch) {
      retire(watch->read);
      retire(watch->write);
      sockets.erase(socket);
      delete watch;
    }
    curl_multi_assign(multi, socket, nullptr);
    return;
  }
  if (!watch) {
    watch = new SocketWatch;
    sockets[socket] = watch;
    curl_multi_assign(multi, socket, watch);
  }
  const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
  const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
  auto arm = [this, socket](std::unique_ptr<QSocketNotifier>& notifier, bool wanted,
                            QSocketNotifier::Type type, int event) {
    if (!wanted) {
      if (notifier) notifier->setEnabled(false);
      return;
    }
    if (!notifier) {
      notifier = std::make_unique<QSocketNotifier>(qintptr(socket), type);
      connect(notifier.get(), &QSocketNotifier::activated, this,
              [this, socket, event] { socketAction(socket, event); });
    }
    notifier->setEnabled(true);
  };
  arm(watch->read, wantRead, QSocketNotifier::Read, CURL_CSELECT_IN);
  arm(watch->write, wantWrite, QSocketNotifier::Write, CURL_CSELECT_OUT);
}

void CurlMulti::socketAction(curl_socket_t socket, int events) {
  int stillRunning = 0;
  curl_multi_socket_action(multi, socket, events, &stillRunning);
  finishDone();
}

void CurlMulti::finishDone() {
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
    if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
  }
}

void CurlMulti::finish(CURL* easy, int result) {
  auto found = transfers.find(easy);
  if (found == transfers.end()) return;
  // Held here until its handler is done, so the handler may drop every other
  // reference to it.
  std::shared_ptr<CurlTransfer> transfer = std::move(found->second);
  transfers.erase(found);
  long responseCode = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &responseCode);
  transfer->lastResponseCode = responseCode;
  curl_multi_remove_handle(multi, easy);
  transfer->finished(result);
}
