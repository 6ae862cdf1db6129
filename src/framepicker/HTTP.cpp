#include "HTTP.h"

namespace HTTP {
void Init(int) {}
quint16 serverPort() { return 0; }
}  // namespace HTTP
