#pragma once
#include <QString>

// The user's HTTP proxy as the platform gives it. On Linux that is the
// standard proxy environment: https_proxy, HTTPS_PROXY, http_proxy and
// HTTP_PROXY, the first one set wins (the proxy for http serves https
// addresses too when no other is named). no_proxy is left to libcurl, which
// reads it itself.
struct ProxySettings {
  QString host;  // empty: no proxy; carries its scheme when that is not http ("socks5h://h")
  int port = 0;  // 0: the variable named no port
  QString userName;
  QString password;

  bool operator==(const ProxySettings&) const = default;
};

namespace ProxyDiscovery {
// The proxy of the environment; empty settings when none is set. A value
// that is not a proxy address is ignored and told in *problem, which names
// the variable but never its value (it may hold a password).
ProxySettings FromEnvironment(QString* problem = nullptr);
// One variable's value: "host", "host:port", "scheme://user:password@host:port/".
// Returns false for text that names no host.
bool Parse(const QString& text, ProxySettings* proxy);
}  // namespace ProxyDiscovery
