#pragma once
#include <sys/types.h>

#include <QString>
#include <functional>

// Hands a downloaded file to the desktop, which opens it as it opens a file
// the user chose (xdg-open, started directly, no shell between). Tests put a
// recorder in its place, or a stand-in xdg-open on the PATH.
namespace InstallerOpener {
// A process ended by a signal reports this plus the signal's number, as a
// shell does, so that it never reads as one of the opener's exit statuses.
inline constexpr int kSignalledStatusBase = 128;

// What the hand-over came to: 0 when the opener ended with status 0;
// otherwise the error of starting it (errno), its non-zero exit status, or
// kSignalledStatusBase plus the signal that ended it.
using Done = std::function<void(int code)>;

// Starts the opener on the file and reports once it has ended. The wait
// runs on the event loop and never blocks it; the desktop's opener calls done
// from the event loop, never inside Open.
void Open(const QString& path, Done done);

// A replacement may call done at once or later.
using Opener = std::function<void(const QString& path, Done done)>;
// An empty opener restores the desktop's.
void setOpener(Opener opener);

// How the desktop's opener is watched: pidfd_open as the kernel offers it, a
// descriptor or -1 with errno set. Tests replace it to play a kernel before
// 5.3 or a sandbox that forbids the call; an empty one restores the kernel's.
using PidfdOpen = std::function<int(pid_t child)>;
void setPidfdOpen(PidfdOpen open);
}  // namespace InstallerOpener
