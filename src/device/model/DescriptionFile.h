#pragma once
#include <QString>

class Korvel;

// The device description as a file (menu cache and JSON simulator files):
// one line of UTF-8 JSON with "app-version" last, no line end.
namespace DescriptionFile {
// Larger files are refused unread; a whole description is far smaller.
inline constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

// Writes the file whole or not at all; false (logged) when it could not be written.
bool write(const Korvel& device, const QString& path);
}  // namespace DescriptionFile
