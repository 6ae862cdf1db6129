#pragma once
#include <QString>
#include <functional>

// A blocking host-name lookup, as the crash reporter's reachability test asks
// for it. Tests replace the resolver so no test depends on the machine's DNS.
namespace HostLookup {
// The first address of name as text ("93.184.216.34", "::1"); empty when the
// name does not resolve.
QString addressOf(const QString& name);

using Resolver = std::function<QString(const QString& name)>;
// An empty resolver restores the system's.
void setResolver(Resolver resolver);
}  // namespace HostLookup
