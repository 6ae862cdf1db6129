#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <algorithm>
#include <vector>

#include "Exceptions.h"
#include "HalvCore.h"

// Folder deletion works on the entries themselves (lstat, unlink): a symbolic
// link inside a folder is removed as a link, so deleting the menu cache can
// never reach into a folder elsewhere that a link points at.
namespace HalvCore {
namespace {
bool isRealFolder(const QByteArray& path) {
  struct stat info;
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every entry is listed before any is deleted, so the walk does not depend on
// how the folder changes while entries disappear.
std::vector<QByteArray> listEntries(const QByteArray& folder) {
  std::vector<QByteArray> entries;
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    entries.push_back(folder + '/' + name);
  }
  ::closedir(dir);
  return entries;
}

void deleteEntry(const QByteArray& path);

void deleteEntriesOf(const QByteArray& folder) {
  for (const QByteArray& entry : listEntries(folder)) deleteEntry(entry);
}

void deleteEntry(const QByteArray& path) {
  struct stat info;
  if (::lstat(path.constData(), &info) != 0) return;
  if (!S_ISDIR(info.st_mode)) {
    // A failed deletion is not reported: the entry stays and the walk goes on.
    ::unlink(path.constData());
    return;
  }
  deleteEntriesOf(path);
  ::rmdir(path.constData());
}
}  // namespace

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  auto fail = [&] {
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly)) return fail();
  // QSaveFile::commit ignores a failed final flush and would put a cut-short
  // file in place (disk full, file size limit), so both are checked here.
  if (file.write(bytes) != bytes.size() || !file.flush()) return fail();
  if (!file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}

void deleteFolderItem(const QString& path) {
  if (path.isEmpty()) return;
  deleteEntry(QFile::encodeName(path));
}

void DeleteFolderContents(const QString& folder) {
  if (folder.isEmpty()) throw NilObjectException("DeleteFolderContents: no folder given");
  const QByteArray encoded = QFile::encodeName(folder);
  if (!isRealFolder(encoded))
    throw TypeMismatchException("DeleteFolderContents: not a folder: " + folder.toStdString());
  deleteEntriesOf(encoded);
}
QByteArray ReadAtMost(QIODevice& device, qint64 maxBytes) {
  // QIODevice::read(n) reserves n bytes before reading; asking for the cap at
  // once would cost megabytes for every small file.
  char chunk[16 * 1024];
  QByteArray bytes;
  while (bytes.size() <= maxBytes) {
    const qint64 n = device.read(chunk, std::min<qint64>(sizeof chunk, maxBytes + 1 - bytes.size()));
    if (n <= 0) break;
    bytes.append(chunk, static_cast<qsizetype>(n));
  }
  return bytes;
}

}  // namespace HalvCore
