/*
 * Keeps one private temporary folder for the process and writes files into it. The folder's path
 * is the shared state: folder() makes it when there is none or it has vanished from disk, and a
 * routine run as the application object goes down deletes it.
 */
#include "FirmwareTemp.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/HalvCore.h"

namespace FirmwareTemp {
namespace {
QString made;

void removeFolder() {
  if (made.isEmpty()) return;
  HalvCore::deleteFolderItem(made);
  made.clear();
}
}  // namespace

QString folder() {
  if (!made.isEmpty() && QDir(made).exists()) return made;
  // mkdtemp overwrites the X's in place, so this buffer must be writable and afterwards holds the
  // real name.
  QByteArray pattern = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("korvel-firmware-XXXXXX")));
  if (!::mkdtemp(pattern.data())) {
    HalvCore::Log(3, QStringLiteral("FirmwareTemp: cannot make a private temporary folder in ") + QDir::tempPath());
    return QString();
  }
  // A folder made again after vanishing finds the old path still set, so the clean-up is not
  // registered twice.
  const bool first = made.isEmpty();
  made = QFile::decodeName(pattern);
  if (first && QCoreApplication::instance()) qAddPostRoutine(removeFolder);
  return made;
}

QString filePath(const QString& name) {
  const QString dir = folder();
  return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString* error) {
  if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
    if (error) *error = QStringLiteral("a link stands in the way and cannot be removed");
    return false;
  }
  return HalvCore::WriteFileWhole(path, bytes, error);
}

}  // namespace FirmwareTemp
