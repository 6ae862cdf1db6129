#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Paths.h"
#include "selection_link/FramepickerIPC.h"

// For tests that start Framepicker: a "Framepicker" that ends at once, in a
// resource folder of its own, and the link's two sockets in a private folder.
// The link is back at rest, not running, when it goes.
class FramepickerStandIn {
 public:
  FramepickerStandIn() {
    QFile::copy(QStringLiteral("/bin/true"), executable());
    Paths::setResourceFolderOverride(resources.path());
    FramepickerIPC::listenPath = sockets.filePath(QStringLiteral("korvel"));
    FramepickerIPC::talkPath = sockets.filePath(QStringLiteral("korveltavi"));
  }
  ~FramepickerStandIn() {
    // A restart still waiting would start Framepicker in a later test.
    if (FramepickerIPC::RestartPending()) FramepickerIPC::QuitSelectionHelperApp();
    FramepickerIPC::ReleaseSockets();
    FramepickerIPC::taviAppStatus = FramepickerIPC::kNotRunning;
    FramepickerIPC::activeTavi.reset();
    FramepickerIPC::listenPath = QStringLiteral("/tmp/korvel");
    FramepickerIPC::talkPath = QStringLiteral("/tmp/korveltavi");
    Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES));
  }
  FramepickerStandIn(const FramepickerStandIn&) = delete;
  FramepickerStandIn& operator=(const FramepickerStandIn&) = delete;

  QString executable() const { return QDir(resources.path()).filePath(QStringLiteral("Framepicker")); }

  QTemporaryDir resources;
  QTemporaryDir sockets;
};
