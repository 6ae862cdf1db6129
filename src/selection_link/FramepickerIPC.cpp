#include "FramepickerIPC.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include "core/Exceptions.h"
#include "core/MemoryBlockOperations.h"
#include "core/PrefManager.h"
#include "platform/Paths.h"
#include "platform/Screens.h"
#include "device/link/Korvel.h"

namespace FramepickerIPC {

namespace {
constexpr int kKindOffset = 3;
constexpr char kControlBlockCommand = 64;
}  // namespace

void ReceiveTaviMsg(const QByteArray& bytes) {
  const auto device = activeTavi.lock();
  if (!device || bytes.size() <= kKindOffset) return;
  switch (static_cast<quint8>(bytes.at(kKindOffset))) {
    case kKindSelection:
    case kKindStatusRequest:
    case kKindFullScreen:
    case kKindStoreRegister:
    case kKindRecallRegister:
      device->userSetControlQueue.append(QByteArray(1, kControlBlockCommand) + bytes);
      break;
    case kKindAskStatus:
      device->SendTaviSelectionReq();
      break;
    default:
      break;
  }
}

void SendTaviMsg(const QByteArray& block, bool framed) {
  if (!Talk) throw NilObjectException("FramepickerIPC.SendTaviMsg: no connection to Framepicker");
  QByteArray bytes = block;
  if (framed) {
    bytes.prepend(static_cast<char>((block.size() + 2) % 256));
    bytes.append(static_cast<char>(MemoryBlockOperations::CalculateMBChecksum(bytes)));
  }
  Talk->flush();
  Talk->write(bytes);
  Talk->flush();
}

void Init() {
  taviAppStatus = kNotRunning;
  const QString screen = PrefManager::GetPref(QStringLiteral("active-screen"));
  bool isNumber = false;
  const qint64 index = screen.toLongLong(&isNumber);
  activeScreen = isNumber && index >= 0 && index < Screens::list().size() ? index : 0;
  const QString color = PrefManager::GetPref(QStringLiteral("frameColor"));
  bool isColor = false;
  const quint32 value =
      color.startsWith(QStringLiteral("&h"), Qt::CaseInsensitive) ? color.mid(2).toUInt(&isColor, 16) : 0;
  frameColor = isColor ? value : kDefaultFrameColor;
}

QString FramepickerExecutable() {
  return QDir(Paths::resourceFolder()).filePath(QStringLiteral("Framepicker"));
}

void QuitSelectionHelperApp() {
  if (Talk && Talk->state() == QLocalSocket::ConnectedState) {
    static const QByteArray kQuit("\x01\x01\xF0", 3);
    SendTaviMsg(kQuit, true);
  }
  // Only our own Framepicker, run by this user, is ours to stop: a program of
  // the same name elsewhere, or another user's, is left alone.
  const QString ours = QFileInfo(FramepickerExecutable()).canonicalFilePath();
  if (ours.isEmpty()) return;
  const uid_t me = getuid();
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool isPid = false;
    const pid_t pid = entry.toInt(&isPid);
    if (!isPid || pid == getpid()) continue;
    const QString folder = QStringLiteral("/proc/") + entry;
    if (QFileInfo(folder).ownerId() != me) continue;
    if (QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget() != ours) continue;
    ::kill(pid, SIGTERM);
  }
}

}  // namespace FramepickerIPC
