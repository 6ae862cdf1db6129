#pragma once
#include <QString>

// One HTTP(S) GET of an image into a file, waited for in a local event loop
// (windows repaint and the device links go on; user input waits). Only http
// and https addresses are fetched; https always verifies the server, with the
// certificates of KORVEL_CA_FILE trusted besides the system's. An error
// status, a transfer past the time-out or past the size cap, and a file that
// cannot be written are failures. The file is written whole or not at all.
namespace ImageDownload {

inline constexpr int kDefaultTimeoutMs = 5000;
// Far beyond any co-processor image; a larger answer is no image.
inline constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;

// True when the address's content now is the file's; else *why says what failed.
bool Fetch(const QString& address, const QString& targetFile, QString* why = nullptr);

// Tests shorten the time-out; 0 or less restores the default.
void setTimeoutMs(int milliseconds);
int timeoutMs();

}  // namespace ImageDownload
