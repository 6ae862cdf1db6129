#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;

// Framepicker's web endpoint: any HTTP client can post a region's crop edges
// to "/tavi"; they are stored, listed in a short page and sent to Korvel
// Control as a selection. It listens on the loopback address only and
// answers only requests addressed to a loopback name, so no web page can
// reach it through a name that resolves to this machine. No local client can
// make it hold much: it serves a few connections at a time, closes idle ones,
// refuses large requests unread and reads no further from a client that
// does not take its replies (see HttpListener).
namespace HTTP {

// Connections served at a time; further ones wait unaccepted.
inline constexpr int kMaxConnections = 10;
// A connection that has not completed a request this long after its start
// or its last request is closed.
inline constexpr std::chrono::milliseconds kIdleTimeout{5000};
// A request's line, headers and body together; a larger one gets 413.
inline constexpr qint64 kMaxRequestBytes = 64 * 1024;
// Replies not yet sent on a connection; beyond this nothing more is read
// from it until its client takes them.
inline constexpr qint64 kMaxUnsentBytes = 64 * 1024;

// Starts the endpoint on the port (0: any free port, for tests; tests also
// shorten the idle time). A port that cannot be opened is logged; the
// program runs on without the endpoint.
void Init(quint16 port, std::chrono::milliseconds idleTimeout = kIdleTimeout);
// The port listened on; 0 when the endpoint is not up.
quint16 serverPort();
// Stops the endpoint (tests).
void Stop();

// The Host header names this machine's loopback ("localhost", 127.x.x.x or
// [::1], with or without a port of digits). A request without a Host header
// names no other site and passes.
bool HostIsLoopback(const QByteArray& host);

// The crop edges a request gives: each present only when its variable is
// not empty; left and right are measured from the output screen's left edge
// (screenLeft), both taken without sign. Any query and body decode.
struct Edges {
  std::optional<qint64> top, bottom, left, right;
  bool any() const { return top || bottom || left || right; }
};
Edges ReadEdges(const QByteArray& query, const QByteArray& body, bool isPost, qint64 screenLeft);

// The request handler of "/tavi".
class TaviHTTP {
 public:
  struct Context {
    // Input: the request's query string (undecoded), its body and method.
    QByteArray query;
    QByteArray body;
    bool isPost = false;
    // Output: the status code and the page.
    int status = 0;
    QString page;
  };
  static void HandleRequest(Context& context);
};

// What the server answers for one request of "/tavi" (the Host check, the
// handler, and a 500 page when the handler fails).
QHttpServerResponse Respond(const QHttpServerRequest& request);

}  // namespace HTTP
