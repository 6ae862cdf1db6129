/*
 * Turns the calls a link makes on its host into text lines, kept in call order in one list. A line
 * is the operation's name, followed by its arguments with spaces between them, flags as 1 or 0 and
 * message bytes as hex. Tests pick lines out with callsOf() and empty the list with clear(). The
 * query overrides in the header answer from the public fields and leave no line.
 */
#include "RecordingHost.h"

#include "device/link/Korvel.h"

namespace {
// A null device still gives a complete line, such as "KBootReady (none)".
QString nameOf(const std::shared_ptr<Korvel>& device) { return device ? device->name : QStringLiteral("(none)"); }
}  // namespace

RecordingHost& recordingHost() {
  // Built on the first call and shared by the whole process, so recorded lines pile up from test
  // to test until clear() is called.
  static RecordingHost host;
  // Repeated on every call, so this host takes over again even if another one was set in between.
  SetKorvelHost(&host);
  return host;
}

QStringList RecordingHost::callsOf(const QString& operation) const {
  QStringList out;
  for (const QString& line : calls) {
    // The space after the name matters: a bare prefix test for "UpdateKVList" would also return
    // "UpdateKVListItem Unit A". The equality covers operations recorded without arguments.
    if (line == operation || line.startsWith(operation + QLatin1Char(' '))) out.append(line);
  }
  return out;
}

void RecordingHost::clear() {
  calls.clear();
  // This also drops a folder that a living LinkDriver has put here, so clear before creating the
  // driver if the link needs its cache.
  cacheFolder.clear();
  programSerialNumber.clear();
  waitsForKBoot = false;
  selected.reset();
  activeTavi.reset();
}

void RecordingHost::UpdateKVList() { record(QStringLiteral("UpdateKVList")); }

void RecordingHost::UpdateKVListItem(const std::shared_ptr<Korvel>& device) {
  record(QStringLiteral("UpdateKVListItem ") + nameOf(device));
}

void RecordingHost::RemoveKVListItem(const std::shared_ptr<Korvel>& device) {
  record(QStringLiteral("RemoveKVListItem ") + nameOf(device));
}

void RecordingHost::EnableToolItem(const QString& name, bool enabled) {
  record(QStringLiteral("EnableToolItem %1 %2").arg(name).arg(enabled ? 1 : 0));
}

void RecordingHost::EnableMenuItem(const QString& name, bool enabled) {
  record(QStringLiteral("EnableMenuItem %1 %2").arg(name).arg(enabled ? 1 : 0));
}

void RecordingHost::SetScreenSelectCaption(const QString& caption) {
  record(QStringLiteral("SetScreenSelectCaption ") + caption);
}

void RecordingHost::RemoveKorvel(const std::shared_ptr<Korvel>& device) {
  record(QStringLiteral("RemoveKorvel ") + nameOf(device));
}

void RecordingHost::MakePanel(Korvel& device) { record(QStringLiteral("MakePanel ") + device.name); }

void RecordingHost::DeletePanel(Korvel& device) { record(QStringLiteral("DeletePanel ") + device.name); }

void RecordingHost::BuildInterface(Korvel& device) {
  // Besides writing its line, this call changes the device, which the other recorded calls do not
  // do.
  record(QStringLiteral("BuildInterface ") + device.name);
  // As the panel builder: the description is on the panel now.
  device.interfaceStatus = Korvel::kInterfaceBuilt;
}

void RecordingHost::Selected(Korvel& device, bool selected) {
  record(QStringLiteral("Selected %1 %2").arg(device.name).arg(selected ? 1 : 0));
}

void RecordingHost::EnablePanel(Korvel& device) { record(QStringLiteral("EnablePanel ") + device.name); }

void RecordingHost::CloseWindows(Korvel& device) { record(QStringLiteral("CloseWindows ") + device.name); }

void RecordingHost::ConsoleText(Korvel& device, const QByteArray& message) {
  // Both texts go into one arg() call, so a "%2" inside the device name is not taken for the
  // second placeholder. The bytes 01 FF are written as "01ff".
  record(QStringLiteral("ConsoleText %1 %2").arg(device.name, QString::fromLatin1(message.toHex())));
}

void RecordingHost::FirmwareManager(const std::shared_ptr<Korvel>& device) {
  record(QStringLiteral("FirmwareManager ") + nameOf(device));
}

void RecordingHost::KBootReady(const std::shared_ptr<Korvel>& device) {
  record(QStringLiteral("KBootReady ") + nameOf(device));
}

void RecordingHost::TargetReacquired(const std::shared_ptr<Korvel>& device) {
  record(QStringLiteral("TargetReacquired ") + nameOf(device));
}

void RecordingHost::LostCommunication() { record(QStringLiteral("LostCommunication")); }

void RecordingHost::SRecAckReceived(const std::shared_ptr<Korvel>& device, quint8 code) {
  record(QStringLiteral("SRecAckReceived %1 %2").arg(nameOf(device)).arg(code));
}

void RecordingHost::GoKernelAckReceived(const std::shared_ptr<Korvel>& device) {
  record(QStringLiteral("GoKernelAckReceived ") + nameOf(device));
}

void RecordingHost::QuitSelectionHelperApp() { record(QStringLiteral("QuitSelectionHelperApp")); }

// Only the fact of the call is kept; the line does not tell which object was registered.
void RecordingHost::RegisterTavi(const std::shared_ptr<Tavi>&) { record(QStringLiteral("RegisterTavi")); }

void RecordingHost::SendTaviMsg(const QByteArray& block, bool framed) {
  record(QStringLiteral("SendTaviMsg %1 %2").arg(QString::fromLatin1(block.toHex())).arg(framed ? 1 : 0));
}
