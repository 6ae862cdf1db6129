#pragma once
#include <QtGlobal>

// Framepicker's web endpoint (placeholder until the endpoint lands).
namespace HTTP {
void Init(int port);
quint16 serverPort();
}  // namespace HTTP
