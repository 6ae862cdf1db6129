#include "HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace HostLookup {
namespace {
Resolver& resolver() {
  static Resolver r;
  return r;
}

QString systemLookup(const QString& name) {
  if (name.isEmpty()) return QString();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found) return QString();
  char text[INET6_ADDRSTRLEN] = {};
  const void* address = found->ai_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr);
  const bool ok = inet_ntop(found->ai_family, address, text, sizeof text) != nullptr;
  freeaddrinfo(found);
  return ok ? QString::fromLatin1(text) : QString();
}
}  // namespace

QString addressOf(const QString& name) { return resolver() ? resolver()(name) : systemLookup(name); }

void setResolver(Resolver r) { resolver() = std::move(r); }
}  // namespace HostLookup
