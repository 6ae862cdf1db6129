#include "PrefManager.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QWidget>
#include <cmath>
#include <optional>

#include "HalvCore.h"
#include "WindowExtensions.h"
#include "platform/Paths.h"
#include "platform/Screens.h"
#include "platform/SystemLog.h"

namespace PrefManager {
namespace {
// The store is a dozen short entries; a file far beyond that is not ours.
constexpr qint64 kMaxPrefFileBytes = 1024 * 1024;

const QString kNull = QStringLiteral("null");

struct State {
  std::optional<QMap<QString, QString>> prefDict;
  QString prefFile;
  QString prefFileName;
  QString longVersion = QStringLiteral("3.2.1");
};

State& state() {
  static State s;
  return s;
}

// These messages go to the system log as they stand: no level prefix, no
// threshold, not among the recent log lines.
void logPlain(const char* message) { SystemLog::write(QString::fromLatin1(message)); }

const char kNoFolder[] = "The user preferences folder doesn't exist and could not be created.";

// The preferences folder, made when missing; empty when it cannot be had.
QString preferencesFolder() {
  const QString folder = Paths::preferencesFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return QString();
  return folder;
}

QMap<QString, QString>& dict() {
  State& s = state();
  if (!s.prefDict) {
    s.prefDict.emplace();
    if (!ReadPrefFile()) logPlain("Failed to read pref file.");
  }
  return *s.prefDict;
}

QString stripCarriageReturn(QString line) {
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return line;
}

// Saved frames are window positions, sizes and a screen index; no window
// lies or reaches farther than the largest size a widget may have, so a
// number beyond that (or beyond any integer) was never saved by the program.
constexpr double kMaxSavedFrameNumber = QWIDGETSIZE_MAX;

std::optional<qint64> savedNumber(const QString& key) {
  bool ok = false;
  const double value = GetPref(key).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || std::abs(value) > kMaxSavedFrameNumber) return std::nullopt;
  return qint64(std::trunc(value));
}
}  // namespace

void InitPrefs(const QString& fileName) {
  State& s = state();
  s.prefFileName = fileName;
  s.prefDict.reset();
}

void SetLongVersion(const QString& versionText) { state().longVersion = versionText; }
QString LongVersion() { return state().longVersion; }

// Names prefFile inside the user's preferences folder; false, with the raw
// message, when there is no such folder.
static bool LocatePrefFile(State& s) {
  const QString folder = preferencesFolder();
  if (folder.isEmpty()) {
    logPlain(kNoFolder);
    return false;
  }
  s.prefFile = QDir(folder).filePath(s.prefFileName);
  return true;
}

bool ReadPrefFile() {
  State& s = state();
  if (!LocatePrefFile(s)) return false;
  QFile file(s.prefFile);
  if (!file.exists()) return WritePrefFile();
  // An unreadable file is replaced by one holding what could be read (nothing).
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPrefFileBytes) return WritePrefFile();
  const QByteArray bytes = HalvCore::ReadAtMost(file, kMaxPrefFileBytes);
  if (file.error() != QFileDevice::NoError || bytes.size() > kMaxPrefFileBytes)
    return WritePrefFile();

  QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  // A final line end does not start another line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // Line 1 is the version text of whoever wrote the file; nothing checks it.
  for (qsizetype i = 1; i < lines.size(); i += 2) {
    const QString key = stripCarriageReturn(lines[i]);
    const QString value = i + 1 < lines.size() ? stripCarriageReturn(lines[i + 1]) : QString();
    s.prefDict->insert(key, value);
  }
  return true;
}

bool WritePrefFile() {
  State& s = state();
  if (!LocatePrefFile(s)) return false;
  QByteArray text = s.longVersion.toUtf8() + '\n';
  if (s.prefDict)
    for (auto it = s.prefDict->cbegin(); it != s.prefDict->cend(); ++it)
      text += it.key().toUtf8() + '\n' + it.value().toUtf8() + '\n';
  // Whole or not at all: the old file stays until the new one is complete.
  return HalvCore::WriteFileWhole(s.prefFile, text);
}

QString GetPref(const QString& key) { return dict().value(key, kNull); }

bool GetPrefBool(const QString& key, bool defaultValue) {
  const auto& d = dict();
  const auto it = d.constFind(key);
  if (it == d.cend()) return defaultValue;
  if (it->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (it->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return defaultValue;
}

qint64 GetPrefInteger(const QString& key, qint64 defaultValue) {
  const auto& d = dict();
  const auto it = d.constFind(key);
  if (it == d.cend()) return defaultValue;
  bool ok = false;
  const qint64 value = it->trimmed().toLongLong(&ok);
  return ok ? value : defaultValue;
}

void SetPref(const QString& key, const QString& value) {
  dict().insert(key, value);
  // The value stays in memory either way, so this run still sees it.
  if (!WritePrefFile()) logPlain("Failed to write pref file.");
}

void SetPrefBool(const QString& key, bool value) {
  SetPref(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SetPrefInt(const QString& key, qint64 value) { SetPref(key, QString::number(value)); }

bool SetWindowPosition(QWidget* window, bool withSize, const QString& name) {
  const QString base = name.isEmpty() ? window->windowTitle() : name;
  SetPrefInt(base + QStringLiteral("-win-top"), WindowExtensions::TrueTop(window));
  SetPrefInt(base + QStringLiteral("-win-left"), WindowExtensions::TrueLeft(window));
  if (withSize) {
    SetPrefInt(base + QStringLiteral("-win-width"), WindowExtensions::TrueWidth(window));
    SetPrefInt(base + QStringLiteral("-win-height"), WindowExtensions::TrueHeight(window));
  }
  SetPrefInt(base + QStringLiteral("-win-screen"), WindowExtensions::FindBestScreen(window));
  return true;
}

bool GetWindowPosition(QWidget* window, bool withSize, const QString& name) {
  const QString base = name.isEmpty() ? window->windowTitle() : name;
  const QString topKey = base + QStringLiteral("-win-top");
  const QString leftKey = base + QStringLiteral("-win-left");
  const QString widthKey = base + QStringLiteral("-win-width");
  const QString heightKey = base + QStringLiteral("-win-height");
  const QString screenKey = base + QStringLiteral("-win-screen");

  // A value that is not a number counts as not saved: a hand-edited file must
  // not throw the window somewhere arbitrary.
  const std::optional<qint64> top = savedNumber(topKey);
  const std::optional<qint64> left = savedNumber(leftKey);
  const std::optional<qint64> screen = savedNumber(screenKey);
  if (!top || !left || !screen) return false;
  const std::optional<qint64> width = savedNumber(widthKey);
  const std::optional<qint64> height = savedNumber(heightKey);
  const bool hasSize = width && height;

  const QVector<Screens::Screen> screens = Screens::list();
  // The saved index only tells whether that screen is still there.
  if (*screen >= screens.size()) return false;

  WindowExtensions::SetTrueTop(window, *top);
  WindowExtensions::SetTrueLeft(window, *left);
  if (withSize && hasSize) {
    WindowExtensions::SetTrueWidth(window, *width);
    WindowExtensions::SetTrueHeight(window, *height);
  }
  if (screens.isEmpty()) return true;

  const qint64 s = WindowExtensions::FindBestScreen(window);
  const QRect full = screens[s].full;
  const QRect usable = screens[s].available;

  // Horizontally the whole screen counts.
  const qint64 screenLeft = full.x(), screenWidth = full.width();
  if (WindowExtensions::TrueWidth(window) > screenWidth)
    WindowExtensions::SetTrueWidth(window, screenWidth);
  if (WindowExtensions::TrueLeft(window) < screenLeft) WindowExtensions::SetTrueLeft(window, screenLeft);
  if (WindowExtensions::TrueLeft(window) + WindowExtensions::TrueWidth(window) >
      screenLeft + screenWidth)
    WindowExtensions::SetTrueLeft(window, screenLeft + screenWidth - WindowExtensions::TrueWidth(window));

  // Vertically only the usable part, below panels and above docks.
  const qint64 usableTop = usable.y(), usableHeight = usable.height();
  if (WindowExtensions::TrueHeight(window) > usableHeight)
    WindowExtensions::SetTrueHeight(window, usableHeight);
  if (WindowExtensions::TrueTop(window) < usableTop) WindowExtensions::SetTrueTop(window, usableTop);
  if (WindowExtensions::TrueTop(window) + WindowExtensions::TrueHeight(window) >
      usableTop + usableHeight)
    WindowExtensions::SetTrueTop(window, usableTop + usableHeight - WindowExtensions::TrueHeight(window));
  return true;
}

}  // namespace PrefManager
