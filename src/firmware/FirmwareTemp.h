#pragma once
#include <QString>

// The firmware update's temporary files ("vantor-update.s19",
// "temp-file.s19") keep their names but live in a folder of this run's own,
// made with mkdtemp (owner-only), so another user can neither read them nor
// plant a file or a link of that name beforehand, and a file left by an
// earlier run never stands in the way. The folder goes at the program's end.
namespace FirmwareTemp {
// The folder, made on first use; empty when it could not be made.
QString folder();
// name inside the folder; empty when there is no folder.
QString filePath(const QString& name);
// Writes a file of the folder whole; an entry of that name that is a
// symbolic link is removed first, never written through.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
}  // namespace FirmwareTemp
