// The settings file: the current value of every control of one device as
// Windows-1252 lines, saved and loaded back through the device link.
#include <QFile>
#include <QFileInfo>

#include "DeviceFileText.h"
#include "KVControl.h"
#include "KVMenu.h"
#include "TextFit.h"
#include "Windows1252.h"
#include "core/FileTypes.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "device/link/KorvelHost.h"

namespace {

constexpr char kHeaderStart[] = "Saved by Korvel";
constexpr char kStringMarker[] = ",str:";
// Header, name, model number, software version.
constexpr qsizetype kHeaderLines = 4;
// A settings file is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
// Action buttons take no stored value: pressing them again would act.
constexpr quint8 kActionButtonPUI = 9;

QString quoted(const QString& fileName) { return QLatin1Char('"') + fileName + QLatin1Char('"'); }

QString settingsHeader() {
  return QStringLiteral("Saved by Korvel Control, Version: ") + Host().ShortVersion() + QStringLiteral(" (v") +
         QString::number(Host().NonReleaseVersion()) + QLatin1Char(')');
}

// The name dialogs show is that of the selected device; every caller runs on it.
QString selectedName(const Korvel& device) {
  const std::shared_ptr<Korvel> selected = Host().SelectedKV();
  return selected ? selected->name : device.name;
}

void refuse(const QString& text) {
  Host().Beep();
  Host().MessageBox(QString(), text, {QStringLiteral("OK")}, 0, Dialogs::Icon::Caution);
}

// The file's lines, decoded; a line feed ends each, a carriage return before
// it is dropped. Empty optional when the file cannot be read.
std::optional<QStringList> readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    HalvCore::Log(3, QStringLiteral("SettingsLoad(): Can't open ") + path + QStringLiteral(": ") + file.errorString());
    return std::nullopt;
  }
  if (file.size() > kMaxSettingsFileBytes) {
    HalvCore::Log(3, QStringLiteral("SettingsLoad(): Too large: ") + path);
    return std::nullopt;
  }
  QList<QByteArray> raw = file.readAll().split('\n');
  if (!raw.isEmpty() && raw.last().isEmpty()) raw.removeLast();  // the end of the last line
  QStringList lines;
  lines.reserve(raw.size());
  for (QByteArray& line : raw) {
    if (line.endsWith('\r')) line.chop(1);
    lines.append(Windows1252::decode(line));
  }
  return lines;
}

}  // namespace

void Korvel::SettingsSave() {
  const QString shownName = selectedName(*this);
  const QString path = Host().SaveFile(QStringLiteral("Save Settings"),
                                       DeviceFileText::SuggestedBase(shownName) + QStringLiteral(" saved settings.mcf"),
                                       {FileTypes::moduleConfigurationFile().nameFilter()},
                                       QStringLiteral("Save the current settings for ") + shownName);
  if (path.isEmpty()) return;

  QStringList lines{settingsHeader(), name, modelNumber, swVersion};
  for (qint64 n = 0; n <= kHighestControlNumber; ++n) {
    const auto& control = KVControls[n];
    if (!control) continue;
    lines.append(control->controlString.isEmpty()
                     ? QString::number(n) + QLatin1Char(',') + QString::number(control->controlValueCurrent)
                     : QString::number(n) + QLatin1String(kStringMarker) + control->controlString);
  }
  QByteArray bytes;
  for (const QString& line : lines) bytes += Windows1252::encode(line) + '\n';

  QString error;
  if (!HalvCore::WriteFileWhole(path, bytes, &error)) {
    HalvCore::Log(3, QStringLiteral("SettingsSave(): Can't write ") + path + QStringLiteral(": ") + error);
    Host().MessageBox(
        QString(),
        QStringLiteral("The settings could not be saved to ") + quoted(QFileInfo(path).fileName()) + QLatin1Char('.'),
        {QStringLiteral("OK")}, 0, Dialogs::Icon::Caution);
  }
}

void Korvel::SettingsLoad() {
  const QString path = Host().OpenFile(QStringLiteral("Load a Korvel Settings File\u2026"),
                                       {FileTypes::moduleConfigurationFile().nameFilter()});
  if (path.isEmpty()) {
    ResumeOperation();
    return;
  }
  const QString fileName = quoted(QFileInfo(path).fileName());

  // Everything is read and checked before anything goes to the device.
  const std::optional<QStringList> read = readLines(path);
  if (!read || read->size() < kHeaderLines ||
      !read->first().startsWith(QLatin1String(kHeaderStart), Qt::CaseInsensitive)) {
    refuse(QStringLiteral("The file ") + fileName + QStringLiteral(" is not a valid Korvel Saved Settings File."));
    ResumeOperation();
    return;
  }
  const QStringList& lines = *read;
  const QString& storedName = lines[1];
  const QString& storedModel = lines[2];
  const QString& storedVersion = lines[3];

  if (storedModel.compare(modelNumber, Qt::CaseInsensitive) != 0) {
    refuse(QStringLiteral("The file ") + fileName + QStringLiteral(" is for a ") + HalvCore::Excerpt(storedModel) +
           QStringLiteral(", and cannot be used with this ") + modelNumber);
    ResumeOperation();
    return;
  }
  if (storedVersion.compare(swVersion, Qt::CaseInsensitive) != 0) {
    Host().Beep();
    const QString answer = Host().MessageBox(
        QString(),
        QStringLiteral("The file ") + fileName +
            QStringLiteral(" has a different software version than the selected Korvel. Loading these settings "
                           "could have unexpected results. Do you want to proceed?"),
        {QStringLiteral("Yes"), QStringLiteral("No")}, 1, Dialogs::Icon::Question);
    if (answer == QStringLiteral("No")) {
      ResumeOperation();
      return;
    }
  }

  commControlState = kStateIdle;
  if (storedName.compare(name, Qt::CaseInsensitive) != 0) Rename(FitDeviceText(storedName, kMaxNameBytes));
  // The pages come back into view as the device confirms each value.
  for (const auto& menu : KVMenus)
    if (menu) menu->Park();

  for (qsizetype i = kHeaderLines; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const QString where = QStringLiteral("SettingsLoad(): Line ") + QString::number(i + 1) + QStringLiteral(" skipped: ");
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0) {
      HalvCore::Log(3, where + QStringLiteral("no control number and value."));
      continue;
    }
    const qint64 n = DeviceFileText::LeadingInteger(QStringView(line).left(comma));
    if (n < 0 || n >= kControlSlots || !KVControls[n]) {
      HalvCore::Log(3, where + QStringLiteral("no control ") + QString::number(n) + QStringLiteral(" in ") + modelNumber);
      continue;
    }
    const std::shared_ptr<KVControl>& control = KVControls[n];
    const qsizetype marker = line.indexOf(QLatin1String(kStringMarker));
    if (marker >= 0) {
      const QString text = line.mid(marker + qsizetype(sizeof kStringMarker) - 1);
      SetControl(n, std::nullopt, FitDeviceText(text, kMaxSetStringBytes), 0);
    } else if (control->controlPUI != kActionButtonPUI) {
      SetControl(n, DeviceFileText::LeadingInteger(QStringView(line).mid(comma + 1)), std::nullopt, 0);
    }
    // Also for an action button: its page waits for the device's report.
    control->dirty = true;
  }
  // The link sends the queued blocks one after each echo.
  commControlState = kStateSendBatchChange;
}
