// The device object's life: construction, start-up with the link timing,
// closing, and the kernel version test of the firmware update.
#include "Korvel.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QtEndian>

#include "KVHID.h"
#include "KorvelHost.h"
#include "Tavi.h"
#include "core/HalvCore.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"
#include "platform/MsTimer.h"

namespace {
// USB identities that choose the link timing.
const QString kProductEnhanced = QStringLiteral("Korvel Enhanced");
const QString kProductKBoot = QStringLiteral("Kinetis Bootloader");
const QString kProductKorvel2 = QStringLiteral("Korvel 2.0");
const QString kProductKorvel3 = QStringLiteral("Korvel 3.0");
constexpr qint64 kPidKorvel2 = 2051;
constexpr qint64 kPidFastA = 2048;
constexpr qint64 kPidFastB = 2064;
constexpr qint64 kPidSlow = 2050;
// Devices whose kernel always takes the faster update timing.
constexpr qint64 kPidKernelAlwaysGood = 2304;
// 1.0.4 as 100 a + 10 b + c: the first kernel with the faster update timing.
constexpr qint64 kFirstFastKernel = 104;
// A wait runs out after this many wait ticks divided by commPeriod.
constexpr double kWaitTicksBase = 200.0;

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The run of decimal digits that begins exactly at position, and its length.
qint64 digitRunAt(const QString& text, qint64 position, qint64& length) {
  qint64 value = 0;
  length = 0;
  for (qint64 i = position; i >= 0 && i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i) {
    value = value * 10 + (text.at(i).unicode() - '0');
    ++length;
  }
  return value;
}

// Device texts may name a file: the characters that would leave the cache
// folder, hide the file or confuse a listing are escaped as %XX.
QString escapeFileNamePart(const QString& text, bool leading) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    const bool unsafe = ch == u'/' || ch == u'\\' || ch == u'%' || ch.unicode() < 0x20 || ch.unicode() == 0x7F ||
                        (leading && i == 0 && ch == u'.');
    if (unsafe) {
      out += QStringLiteral("%%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    } else {
      out += ch;
    }
  }
  return out;
}
}  // namespace

const QByteArray Korvel::kPauseBlock = QByteArrayLiteral("pause");

QByteArray Korvel::VantorHeaderStruct::StringValue(bool littleEndian) const {
  const quint64 members[] = {serialNumber, reserved0, swVersion, reserved1, hwVersion, reserved2};
  QByteArray bytes(sizeof members, '\0');
  for (size_t i = 0; i < std::size(members); ++i) {
    const quint64 value = littleEndian ? qToLittleEndian(members[i]) : qToBigEndian(members[i]);
    memcpy(bytes.data() + i * sizeof(quint64), &value, sizeof value);
  }
  return bytes;
}

Korvel::Korvel(std::shared_ptr<KVHID> transport)
    : myHID(std::move(transport)), mid(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Korvel::~Korvel() {
  // The device owns its panel and windows; they may already be gone with
  // the main window at quit.
  if (!menuContainer.isNull() || !GetInfoWindow.isNull() || !myConsoleWindow.isNull()) Host().ReleaseWindows(*this);
}

qint64 Korvel::Ticks() { return SystemTicks(); }

void Korvel::GetControl() {}

void Korvel::Startup() { Start(true); }

void Korvel::StartupWithoutPanel() { Start(false); }

void Korvel::Start(bool withPanel) {
  if (simulated) {
    USBCommVersion = kTimingSimulated;
  } else {
    const QString product = myHID ? myHID->productString() : QString();
    const qint64 pid = myHID ? myHID->productID() : -1;
    HalvCore::Log(1, QStringLiteral("KV Start: ") + product + QStringLiteral(" pid: ") + QString::number(pid));
    if (sameText(product, kProductEnhanced)) {
      hasVantor = true;
      USBCommVersion = kTimingEnhanced;
    } else if (sameText(product, kProductKBoot)) {
      USBCommVersion = kTimingKBoot;
      name = kProductKBoot;
      kboot = true;
    } else if (sameText(product, kProductKorvel2) && pid == kPidKorvel2) {
      USBCommVersion = kTimingKorvel2;
    } else if (sameText(product, kProductKorvel3)) {
      USBCommVersion = kTimingKorvel3;
    } else if (pid == kPidFastA || pid == kPidFastB) {
      USBCommVersion = kTimingPid2048;
    } else if (pid == kPidSlow) {
      USBCommVersion = kTimingPid2050;
    } else {
      USBCommVersion = kTimingOther;
    }
  }

  loadTimeStartTicks = Ticks();
  if (withPanel) MakePanel();
  interfaceStatus = kInterfaceNotBuilt;

  switch (USBCommVersion) {
    case kTimingOther:
    case kTimingPid2050:
      commPeriod = 4;
      break;
    case kTimingKorvel2:
    case kTimingPid2048:
    case kTimingKernelGood:
    case kTimingEnhanced:
    case kTimingKBoot:
    case kTimingKorvel3:
      commPeriod = 2;
      break;
    default:
      break;
  }
  waitCycleTimeOut = static_cast<qint64>(kWaitTicksBase / static_cast<double>(commPeriod));

  // A simulated device has no link to run.
  if (simulated) return;
  // The firmware update programs a bootloader device with its own tool.
  if (kboot) {
    commEnabled = true;
    return;
  }
  if (myHID && myHID->openConnection(this)) {
    commControlState = kStateAskVantorHeader;
    korvelStatus = kStatusAlive;
    commEnabled = true;
    return;
  }
  HalvCore::Log(3, QStringLiteral("Korvel.Startup(): Open Hid Connection Failed"));
  // Discovery finds the device again every second while it cannot be opened;
  // a panel left behind each time would pile up hidden in the main window.
  if (!menuContainer.isNull()) Host().DeletePanel(*this);
  Host().RemoveKorvel(shared_from_this());
}

void Korvel::MakePanel() { Host().MakePanel(*this); }

void Korvel::Close(bool removeFromRegistry) {
  HalvCore::Log(1, QStringLiteral("Closing connection to ") + name);
  commEnabled = false;
  korvelStatus = kStatusClosed;
  interfaceStatus = kInterfaceClosed;
  commControlState = kStateClosed;

  const std::shared_ptr<Korvel> self = weak_from_this().lock();
  KorvelHost& host = Host();
  if (self) host.RemoveKVListItem(self);

  if (!simulated && myHID) myHID->Close();
  // Nothing queued can go out any more, and a device object that the update
  // keeps after its loss must not hold off discovery, which is what finds the
  // device again.
  messageQueue.clear();
  messageAwaitsAnswer.clear();

  // The toolbar's and menu bar's device items act on the selected device:
  // another device going leaves them to it. With no device selected (the
  // list being torn down) they serve nothing.
  const std::shared_ptr<Korvel> selected = host.SelectedKV();
  if (!selected || selected == self) {
    for (const char* item : {"SaveSettings", "LoadSettings", "ScreenSelectTB", "Info"}) {
      host.EnableToolItem(QString::fromLatin1(item), false);
    }
    host.EnableMenuItem(QStringLiteral("MI_ShowFramepicker"), false);
    host.EnableMenuItem(QStringLiteral("MI_OpenConsoleWin"), false);
  }

  // The switch tells whether Framepicker is shown; only the device it serves
  // takes it down.
  if (myTavi && self && host.ActiveTavi() == self) {
    host.QuitSelectionHelperApp();
    host.SetScreenSelectCaption(QStringLiteral("Show Selection"));
  }

  host.CloseWindows(*this);

  if (IsUnderFirmwareUpdate()) {
    host.LostCommunication();
  } else if (removeFromRegistry && self) {
    host.RemoveKorvel(self);
  }
}

bool Korvel::KernelVersionGood() {
  if (!inKernel) {
    HalvCore::Log(3, QStringLiteral("Korvel is not in Kernel!"));
    return false;
  }
  if (simulated) return true;
  const qint64 pid = myHID ? myHID->productID() : -1;
  if (pid == kPidFastB || pid == kPidKernelAlwaysGood) return true;
  if (kernelVersion.isEmpty()) return false;

  // Three numbers, each the digit run that begins right after the previous
  // run and one separator character (1.0.4); a missing run counts as 0.
  qint64 lengthA = 0;
  qint64 lengthB = 0;
  qint64 lengthC = 0;
  const qint64 a = digitRunAt(kernelVersion, 0, lengthA);
  const qint64 b = digitRunAt(kernelVersion, lengthA + 1, lengthB);
  const qint64 c = digitRunAt(kernelVersion, lengthA + lengthB + 2, lengthC);
  const qint64 kernelNumber = a * 100 + b * 10 + c;
  if (kernelNumber >= kFirstFastKernel) {
    USBCommVersion = kTimingKernelGood;
    return true;
  }
  return false;
}

bool Korvel::IsUnderFirmwareUpdate() const {
  // An empty serial number (a device that has not reported one yet) never
  // matches: no update runs when programSerialNumber is empty.
  if (serialNumber.isEmpty()) return false;
  const QString programSerialNumber = Host().ProgramSerialNumber();
  return !programSerialNumber.isEmpty() && sameText(serialNumber, programSerialNumber);
}

QString Korvel::MenuCacheFileName() const {
  return escapeFileNamePart(modelNumber, true) + QLatin1Char('_') + escapeFileNamePart(swVersion, false) +
         QLatin1Char('_') + escapeFileNamePart(hwVersion, false) + QStringLiteral(".cached.json");
}

QString Korvel::MenuCacheFilePath() const {
  const QString folder = Host().CacheFolder();
  if (folder.isEmpty()) return QString();
  return QDir(folder).filePath(MenuCacheFileName());
}

// The panel, the selection and the device's windows belong to the program's
// windows; the host carries these out.
void Korvel::BuildInterface() { Host().BuildInterface(*this); }

void Korvel::BuildInterfaceControl(qint64& x, qint64& y, qint64 menuIndex, qint64 controlNumber, qint64 controlPUI) {
  Host().BuildInterfaceControl(*this, x, y, menuIndex, controlNumber, controlPUI);
}

void Korvel::Selected(bool selected) { Host().Selected(*this, selected); }

void Korvel::GetInfo() { Host().GetInfo(*this); }

void Korvel::OpenConsole() { Host().OpenConsole(*this); }

void Korvel::OpenRenameWindow() { Host().OpenRenameWindow(*this); }

void Korvel::GetUpdates() { Host().GetUpdates(*this); }
