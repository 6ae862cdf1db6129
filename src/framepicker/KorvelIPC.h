#pragma once
#include <QByteArray>
#include <QString>

// Framepicker's side of the link to Korvel Control (placeholder until the
// link lands).
namespace KorvelIPC {
inline QString listenPath = QStringLiteral("/tmp/korveltavi");
inline QString talkPath = QStringLiteral("/tmp/korvel");

void Init();
void ReceiveKVMsg(const QByteArray& frame);
void SendBusySignal();
void SendSelection();
void SendFullScreen();
void SendRegisterSet(qint64 reg);
void SendRegisterRecall(qint64 reg);
void SendAppShowPrefsWindow();
}  // namespace KorvelIPC
