#include "KorvelIPC.h"

namespace KorvelIPC {
void Init() {}
void ReceiveKVMsg(const QByteArray&) {}
void SendBusySignal() {}
void SendSelection() {}
void SendFullScreen() {}
void SendRegisterSet(qint64) {}
void SendRegisterRecall(qint64) {}
void SendAppShowPrefsWindow() {}
}  // namespace KorvelIPC
