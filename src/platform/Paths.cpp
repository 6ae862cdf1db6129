#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace Paths {
namespace {
QString& overrideFolder() {
  static QString folder;
  return folder;
}
}  // namespace

QString resourceFolder() {
  if (!overrideFolder().isEmpty()) return overrideFolder();
  QDir dir(QCoreApplication::applicationDirPath());
  return QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../Resources")));
}

void setResourceFolderOverride(const QString& folder) { overrideFolder() = folder; }

QString applicationDataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
QString cacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}
QString preferencesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
}  // namespace Paths
