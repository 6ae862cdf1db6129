#pragma once
#include <QString>
#include <functional>

// Hands a downloaded file to the desktop, which opens it as it opens a file
// the user chose (xdg-open, started directly, no shell between). Tests put a
// recorder in its place.
namespace InstallerOpener {
// 0 when the file was handed over, otherwise an error code (errno).
int Open(const QString& path);

using Opener = std::function<int(const QString& path)>;
// An empty opener restores the desktop's.
void setOpener(Opener opener);
}  // namespace InstallerOpener
