#include "HTTP.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <memory>

#include "App.h"
#include "HttpListener.h"
#include "HttpVariables.h"
#include "KorvelIPC.h"
#include "core/HalvCore.h"
#include "platform/Screens.h"

namespace HTTP {
namespace {
std::unique_ptr<QHttpServer>& server() {
  static std::unique_ptr<QHttpServer> instance;
  return instance;
}
HttpListener* tcpServer = nullptr;

// The left edge of the output screen; while no screen has that index (the
// overlay's poll is about to end the program) the main screen's, or 0.
qint64 outputScreenLeft() {
  const QVector<Screens::Screen> screens = Screens::list();
  const qint64 index = theApp()->outputScreen;
  if (index >= 0 && index < screens.size()) return screens.at(index).full.left();
  return screens.isEmpty() ? 0 : screens.first().full.left();
}

// The distance between a value and the screen's left edge, both taken without sign.
qint64 fromScreenLeft(const QString& value, qint64 screenLeft) {
  const qint64 left = HttpNumbers::Magnitude(screenLeft);
  const qint64 given = HttpNumbers::Magnitude(HttpNumbers::LeadingNumber(value));
  return HttpNumbers::Magnitude(left - given);
}

// A reply declares no content type: Qt's responses name one by guessing
// from the body, so the header goes again.
QHttpServerResponse untyped(QHttpServerResponse response) {
  response.clearHeader(QByteArrayLiteral("Content-Type"));
  return response;
}

QHttpServerResponse forbidden() {
  HalvCore::Log(3, QStringLiteral("HTTP.TaviHTTP: a request for another host refused"));
  return untyped(QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden));
}

// A port is digits only; an empty one (a bare colon) is allowed, as in URLs.
bool isPort(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
}  // namespace

bool HostIsLoopback(const QByteArray& host) {
  if (host.isEmpty()) return true;
  const QString text = QString::fromLatin1(host).trimmed().toLower();
  // The name ends at the closing bracket of an IPv6 address, or at the
  // colon of any other name (which has no colon of its own); an optional
  // port follows.
  QString name;
  QStringView port;
  if (text.startsWith(QLatin1Char('['))) {
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0) return false;
    name = text.mid(1, close - 1);
    port = QStringView(text).sliced(close + 1);
  } else {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    name = colon < 0 ? text : text.first(colon);
    if (colon >= 0) port = QStringView(text).sliced(colon);
  }
  if (!port.isEmpty() && (port.front() != QLatin1Char(':') || !isPort(port.sliced(1)))) return false;
  if (name == QLatin1String("localhost") || name == QLatin1String("localhost.")) return true;
  QHostAddress address;
  // Only dotted quads and bracketed IPv6 count as addresses: "127.1" and
  // other short forms that a resolver may read differently do not.
  if (!address.setAddress(name)) return false;
  if (address.protocol() == QAbstractSocket::IPv4Protocol && name.count(QLatin1Char('.')) != 3) return false;
  return address.isLoopback();
}

Edges ReadEdges(const QByteArray& query, const QByteArray& body, bool isPost, qint64 screenLeft) {
  const HttpVariables variables(query, body, isPost);
  Edges edges;
  if (const QString top = variables.value(QStringLiteral("top")); !top.isEmpty())
    edges.top = HttpNumbers::LeadingNumber(top);
  if (const QString bottom = variables.value(QStringLiteral("bottom")); !bottom.isEmpty())
    edges.bottom = HttpNumbers::LeadingNumber(bottom);
  if (const QString left = variables.value(QStringLiteral("left")); !left.isEmpty())
    edges.left = fromScreenLeft(left, screenLeft);
  if (const QString right = variables.value(QStringLiteral("right")); !right.isEmpty())
    edges.right = fromScreenLeft(right, screenLeft);
  return edges;
}

void TaviHTTP::HandleRequest(Context& context) {
  App* app = theApp();
  context.status = 200;
  context.page = QStringLiteral("<html><head><title>Tavi Control</title></head><body>");
  const Edges edges = ReadEdges(context.query, context.body, context.isPost, outputScreenLeft());
  if (edges.top) app->cropTop = *edges.top;
  if (edges.bottom) app->cropBottom = *edges.bottom;
  if (edges.left) app->cropLeft = *edges.left;
  if (edges.right) app->cropRight = *edges.right;
  context.page += QStringLiteral("<ul><li>Top: ") + QString::number(app->cropTop) +
                  QStringLiteral("</li><li>Bottom: ") + QString::number(app->cropBottom) +
                  QStringLiteral("</li><li>Left: ") + QString::number(app->cropLeft) +
                  QStringLiteral("</li><li>Right: ") + QString::number(app->cropRight) +
                  QStringLiteral("</li></ul></body></html>");
  if (!edges.any()) return;
  KorvelIPC::SendSelection();
  HalvCore::Log(1, QStringLiteral("Web Selection - Top: ") + QString::number(app->cropTop) + QStringLiteral(" Bot: ") +
                       QString::number(app->cropBottom) + QStringLiteral(" Left: ") + QString::number(app->cropLeft) +
                       QStringLiteral(" Right: ") + QString::number(app->cropRight));
}

QHttpServerResponse Respond(const QHttpServerRequest& request) {
  // Header names are compared without letter case, and every Host header
  // counts: none may name another site.
  for (const auto& [name, value] : request.headers())
    if (name.compare("host", Qt::CaseInsensitive) == 0 && !HostIsLoopback(value)) return forbidden();
  TaviHTTP::Context context;
  context.query = request.url().query(QUrl::FullyEncoded).toLatin1();
  context.body = request.body();
  context.isPost = request.method() == QHttpServerRequest::Method::Post;
  try {
    TaviHTTP::HandleRequest(context);
  } catch (const std::exception&) {
    return untyped(QHttpServerResponse(QHttpServerResponse::StatusCode::InternalServerError));
  }
  return untyped(
      QHttpServerResponse(context.page.toUtf8(), static_cast<QHttpServerResponse::StatusCode>(context.status)));
}

void Init(quint16 port, std::chrono::milliseconds idleTimeout) {
  Stop();
  server() = std::make_unique<QHttpServer>();
  server()->route(QStringLiteral("/tavi"), [](const QHttpServerRequest& request) { return Respond(request); });
  // Qt's own page for a path without a handler names a content type.
  server()->setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& responder) {
    responder.write(QByteArray(), QHttpServerResponder::HeaderList{}, QHttpServerResponder::StatusCode::NotFound);
  });
  auto* tcp = new HttpListener({kMaxConnections, idleTimeout, kMaxRequestBytes, kMaxUnsentBytes}, server().get());
  // The loopback address only: the endpoint is for this machine's own clients.
  if (!tcp->listen(QHostAddress::LocalHost, port)) {
    HalvCore::Log(3, QStringLiteral("HTTP.Init(): cannot listen on 127.0.0.1:") + QString::number(port) +
                         QStringLiteral(": ") + tcp->errorString());
    delete tcp;
    return;
  }
  server()->bind(tcp);
  tcpServer = tcp;
}

quint16 serverPort() { return tcpServer && server() ? tcpServer->serverPort() : 0; }

void Stop() {
  tcpServer = nullptr;
  server().reset();
}

}  // namespace HTTP
