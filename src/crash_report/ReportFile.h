#pragma once
#include <QByteArray>
#include <QString>

// Writes a report the user asked to save: whole or not at all (a temporary
// file beside it, then renamed over it), and never through a symbolic link:
// a link at that name is refused, and the rename replaces only a name, so a
// link put there meanwhile is not followed either. False with the reason in
// *error when nothing was written.
namespace ReportFile {
bool write(const QString& path, const QByteArray& bytes, QString* error);
}  // namespace ReportFile
