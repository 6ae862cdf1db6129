#include "ProxySettings.h"

#include <QUrl>
#include <QtGlobal>


namespace ProxyDiscovery {

bool Parse(const QString& text, ProxySettings* proxy) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return false;
  const QUrl url(trimmed.contains(QStringLiteral("://")) ? trimmed
                                                          : QStringLiteral("http://") + trimmed,
                 QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  ProxySettings found;
  // An IPv6 address keeps its brackets, so that ":port" can follow it.
  found.host = url.host().contains(u':') ? u'[' + url.host() + u']' : url.host();
  const QString scheme = url.scheme().toLower();
  if (scheme != QStringLiteral("http")) found.host = scheme + QStringLiteral("://") + found.host;
  found.port = qMax(url.port(), 0);
  found.userName = url.userName(QUrl::FullyDecoded);
  found.password = url.password(QUrl::FullyDecoded);
  *proxy = found;
  return true;
}

ProxySettings FromEnvironment(QString* problem) {
  static const char* const kVariables[] = {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"};
  for (const char* name : kVariables) {
    const QString value = qEnvironmentVariable(name);
    if (value.trimmed().isEmpty()) continue;
    ProxySettings proxy;
    if (Parse(value, &proxy)) return proxy;
    if (problem)
      *problem = QStringLiteral("The proxy variable %1 holds no proxy address; no proxy is used.")
                     .arg(QString::fromLatin1(name));
    return {};
  }
  return {};
}

}  // namespace ProxyDiscovery
