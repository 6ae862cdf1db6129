// Simulator files: the device description JSON with the program's version,
// and the older line format, read and converted to JSON beside itself.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DescriptionFile.h"
#include "DeviceFileText.h"
#include "KVControl.h"
#include "KVMenu.h"
#include "Windows1252.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "device/link/KorvelHost.h"

namespace {

constexpr char kSimulatedText[] = "Simulated";
// Widget codes with fixed meanings in the older format.
constexpr quint8 kReadOnlyTextPUI = 1;
constexpr quint8 kReadOnlyIndicatorPUI = 17;
constexpr quint8 kTextEntryPUI = 10;
constexpr quint8 kTextIndicatorPUI = 19;

// The lines of an older simulator file, read in order. A file that ends
// before its counts say is cut short; only its very last line, an empty text,
// may be missing (a writer may leave out the line end of an empty last line).
class LineReader {
 public:
  explicit LineReader(QStringList fileLines) : lines(std::move(fileLines)) {}
  QString text() {
    if (next < lines.size()) return lines[next++];
    ++readsPastEnd;
    return QString();
  }
  qint64 number() {
    if (next >= lines.size()) numberPastEnd = true;
    return DeviceFileText::LeadingInteger(text());
  }
  void skip() { text(); }
  bool ok() const { return readsPastEnd == 0 || (readsPastEnd == 1 && !numberPastEnd); }

 private:
  QStringList lines;
  qsizetype next = 0;
  int readsPastEnd = 0;
  bool numberPastEnd = false;
};

QStringList splitLines(const QByteArray& bytes) {
  QList<QByteArray> raw = bytes.split('\n');
  if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();  // the end of the last line
  QStringList lines;
  lines.reserve(raw.size());
  for (QByteArray& line : raw) {
    if (line.endsWith('\r')) line.chop(1);
    lines.append(Windows1252::decode(line));
  }
  return lines;
}

// A device read from an older file, kept apart until the whole file was read.
struct OlderDescription {
  QString modelNumber, modelName, name, swVersion;
  quint8 menuCount = 0;
  std::vector<std::shared_ptr<KVMenu>> menus;
  std::vector<std::pair<qint64, std::shared_ptr<KVControl>>> controls;
};

std::shared_ptr<KVControl> readControl(LineReader& in, bool keepIdentity) {
  auto control = std::make_shared<KVControl>();
  control->controlEnabled = !HalvCore::BoolStr(in.text());
  in.skip();
  control->controlName = in.text();
  control->controlUnitName = in.text();
  control->controlValueMin = static_cast<qint16>(in.number());
  control->controlValueMax = static_cast<qint16>(in.number());
  control->controlValueDefault = static_cast<qint16>(in.number());
  control->controlPUI = static_cast<quint8>(in.number());
  control->controlDecimalPlaces = static_cast<quint8>(in.number());
  control->controlValueListCount = static_cast<quint8>(in.number());

  const quint8 pui = control->controlPUI;
  control->controlModifiable = pui != kReadOnlyTextPUI && pui != kReadOnlyIndicatorPUI;
  control->controlType = (pui == kTextEntryPUI || pui == kTextIndicatorPUI) ? 1 : 0;
  if (!keepIdentity) control->dirty = false;

  for (int i = 0; i < control->controlValueListCount; ++i) control->controlValueList.append(in.text());
  in.skip();
  if (keepIdentity) {
    in.skip();
    in.skip();
  } else {
    control->controlValueCurrent = static_cast<qint16>(in.number());
    control->controlString = in.text();
  }
  return control;
}

std::optional<OlderDescription> readOlderFormat(LineReader& in, const std::shared_ptr<Korvel>& device,
                                                const QString& path, bool keepIdentity) {
  OlderDescription read;
  in.skip();
  if (keepIdentity) {
    for (int i = 0; i < 4; ++i) in.skip();
  } else {
    read.modelNumber = in.text();
    read.modelName = in.text();
    read.name = in.text();
    read.swVersion = in.text();
  }
  in.skip();
  in.skip();
  read.menuCount = static_cast<quint8>(in.number());

  for (int m = 0; m < read.menuCount && in.ok(); ++m) {
    auto menu = std::make_shared<KVMenu>(device);
    // A menu's number is its place in the list, whatever the source.
    menu->menuNumber = static_cast<quint8>(m);
    menu->menuName = in.text();
    const qint64 entries = in.number();
    for (qint64 e = 0; e < entries && in.ok(); ++e) {
      const qint64 n = in.number();
      std::shared_ptr<KVControl> control = readControl(in, keepIdentity);
      if (n < 0 || n >= Korvel::kControlSlots) {
        HalvCore::Log(3, QStringLiteral("Sim file: ") + path + QStringLiteral(" skipped control number ") +
                             QString::number(n));
        continue;
      }
      control->controlNumber = static_cast<quint8>(n);
      menu->controlNumbers.push_back(n);
      read.controls.emplace_back(n, std::move(control));
    }
    read.menus.push_back(std::move(menu));
  }
  if (!in.ok()) return std::nullopt;
  return read;
}

}  // namespace

void Korvel::SimulatorSave(const QString& file) {
  QString path = file;
  if (path.isEmpty()) {
    const std::shared_ptr<Korvel> selected = Host().SelectedKV();
    const QString deviceName = selected ? selected->name : name;
    path = Host().SaveFile(QStringLiteral("Save Simulator File"),
                           DeviceFileText::SuggestedBase(deviceName) + QStringLiteral(".sim.json"), {},
                           QStringLiteral("Save Simulator file for ") + deviceName);
    if (path.isEmpty()) return;
  }
  MenuCacheWrite(path);
}

bool Korvel::SimulatorLoad(const QString& file, bool keepIdentity) {
  const QString path = QFileInfo(file).absoluteFilePath();
  const QString failed = QStringLiteral("Sim file: ") + path + QStringLiteral(" failed to load.");

  QFile input(file);
  if (file.isEmpty() || !input.open(QIODevice::ReadOnly) || input.size() > DescriptionFile::kMaxBytes) {
    HalvCore::Log(3, failed);
    return false;
  }
  const QByteArray bytes = input.readAll();
  input.close();

  if (bytes.startsWith('{')) {
    if (MenuCacheRead(file, true)) return true;
    HalvCore::Log(3, failed);
    return false;
  }

  LineReader in(splitLines(bytes));
  const std::optional<OlderDescription> read = readOlderFormat(in, weak_from_this().lock(), path, keepIdentity);
  if (!read) {
    HalvCore::Log(3, failed);
    return false;
  }
  if (!keepIdentity) {
    modelNumber = read->modelNumber;
    modelName = read->modelName;
    name = read->name;
    swVersion = read->swVersion;
    hwVersion = QLatin1String(kSimulatedText);
    serialNumber = QLatin1String(kSimulatedText);
  }
  menuCount = read->menuCount;
  KVMenus = read->menus;
  for (const auto& [n, control] : read->controls) KVControls[n] = control;

  // The next load of the converted file takes the JSON path. A folder that
  // cannot be written (a read-only resource folder) only costs the conversion.
  const QFileInfo older(path);
  const QString converted = older.dir().filePath(older.completeBaseName() + QStringLiteral(".json.sim"));
  if (!MenuCacheWrite(converted))
    HalvCore::Log(3, QStringLiteral("Sim file: ") + path + QStringLiteral(" not converted."));
  return true;
}
