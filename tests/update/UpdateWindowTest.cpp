/*
 * Drives the real update window: an offer is opened, buttons or keys are pressed, and the outcome
 * is read from the recorded messages, the installer handed over, the quit count, the
 * LastUpdateVersion preference and the updater log. Downloads come from the fixture's local
 * server, so tests wait in the event loop for their end. The first two tests are tables that close
 * the window and deliver its deletion after each row. The second takes out the recording opener
 * and runs a script as xdg-open instead. The last two check FindTempFile and FailureMessage
 * without a window.
 */
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "UpdateFixture.h"
#include "platform/MsTimer.h"
#include "update/UpdateDownload.h"

namespace {

using UpdateWindowTest = UpdateFixture;

const QString kNetworkError = QStringLiteral("Download failed with a network error.");

// The inputs of one offer and every trace it may leave. lastVersionCleared and updaterLog go
// together in the rows: both are true when the transfer itself failed, and both are false when it
// succeeded but a later step did not.
struct DownloadCase {
  const char* name;
  QString url;
  qint64 length;
  QString checksum;
  int openerResult;
  QString message;  // empty: no message
  bool handedOver;
  bool lastVersionCleared;
  bool updaterLog;
};

// The length must match exactly: one byte more or less gives the same message, and 0 is not taken
// as "unknown" but fails as well. The checksum may be empty, which skips that check, and its
// letter case does not matter.
TEST_F(UpdateWindowTest, TheDownloadIsCheckedBeforeItIsHandedOver) {
  server->setReply("/missing", {404, "gone", "text/html"});
  server->setReply("/busy", {503, "later", "text/html"});
  // Same host, port and path with another scheme. As a redirect target it gives result 1 with
  // response 302, because the redirect was received before its target was refused; asked for
  // directly, it gives response 0.
  const QString httpInstaller = server->url("/install.bin").replace("https:", "http:");
  server->setReply("/to-http", {302, "", "text/plain", httpInstaller.toLatin1()});
  const qint64 size = kInstaller.size();
  const QString sum = md5(kInstaller);
  const QString lessBytes = QStringLiteral("Failed to download file. We got less bytes than we should.");
  const DownloadCase cases[] = {
      {"good, checksum in capitals", server->url("/install.bin"), size, sum.toUpper(), 0, "", true, false, false},
      {"good, no checksum", server->url("/install.bin"), size, "", 0, "", true, false, false},
      {"fewer bytes than the feed gives", server->url("/install.bin"), size + 1, sum, 0, lessBytes, false, false, false},
      {"more bytes than the feed gives", server->url("/install.bin"), size - 1, sum, 0, lessBytes, false, false, false},
      {"no length in the feed", server->url("/install.bin"), 0, sum, 0, lessBytes, false, false, false},
      {"wrong MD5", server->url("/install.bin"), size, md5("other"), 0,
       "Failed to download file. The file does not match the checksum.", false, false, false},
      {"404", server->url("/missing"), size, sum, 0,
       kNetworkError + "\n\nResult: 0 Response: 404\nFile not found on server.", false, true, true},
      {"503", server->url("/busy"), size, sum, 0,
       kNetworkError + "\n\nResult: 0 Response: 503\nService Unavailable.", false, true, true},
      {"redirect to http", server->url("/to-http"), size, sum, 0, kNetworkError + "\n\nResult: 1 Response: 302\n",
       false, true, true},
      {"http address", httpInstaller, size, sum, 0, kNetworkError + "\n\nResult: 1 Response: 0\n", false, true, true},
      {"no address", "", size, sum, 0, kNetworkError + "\n\nResult: 3 Response: 0\n", false, true, true},
      {"the desktop cannot open it", server->url("/install.bin"), size, sum, 2,
       "Failed to launch the updater. Error 2", true, false, false},
  };
  for (const DownloadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's SetUp runs once for the whole table, so its recorders, the opener's answer and
    // the log are reset for each row.
    dialogs->records.clear();
    handedOver.clear();
    handedOverBytes.clear();
    quits = 0;
    openerResult = c.openerResult;
    QFile::remove(UpdaterEngine::UpdaterLogPath());

    UpdateWindow* w = offer(c.url, c.length, c.checksum);
    ASSERT_TRUE(installAndWait(w));

    // Compares the whole list, so a second message would fail the row as well.
    EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    EXPECT_EQ(!handedOver.isEmpty(), c.handedOver);
    // Being handed over is not enough: the program quits only if the opener also reported 0.
    EXPECT_EQ(quits, c.handedOver && c.openerResult == 0 ? 1 : 0);
    EXPECT_EQ(UpdaterEngine::LoadPrefValue("LastUpdateVersion"), c.lastVersionCleared ? "" : "3.3.0");
    EXPECT_EQ(QFile::exists(UpdaterEngine::UpdaterLogPath()), c.updaterLog);
    if (c.handedOver) {
      // The installer sits alone in a folder only this user may enter.
      const QFileInfo installer(handedOver.value(0));
      EXPECT_EQ(installer.fileName(), "install.exe");
      // The first 14 characters are exactly the fixed prefix; what follows it is not checked.
      EXPECT_EQ(installer.dir().dirName().left(14), "korvel-update-");
      struct stat st {};
      ASSERT_EQ(::stat(QFile::encodeName(installer.absolutePath()).constData(), &st), 0);
      // The mask removes the file type from the mode and leaves the permission bits. 0700 lets the
      // owner in and nobody else.
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      EXPECT_EQ(handedOverBytes, kInstaller);
    }
    // A failure leaves the window with its progress bar and Cancel.
    if (!c.message.isEmpty()) {
      // It must be the same window, still open, and not a new one.
      ASSERT_EQ(window(), w);
      EXPECT_TRUE(w->bar->isVisible());
      EXPECT_TRUE(w->CancelButton->isVisible());
      EXPECT_FALSE(w->InstallButton->isVisible());
    }
    if (window()) window()->close();
    // Closing only schedules the deletion. Delivering it here makes sure that the next row's offer
    // does not meet the window of this one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The desktop's own opener, played by a stand-in xdg-open on the PATH that
// holds on until the test lets it go: the program quits only once the opener
// has ended with status 0, and the event loop runs while it waits. Any other
// end is a launch failure, told with its code, and the program stays. The
// same holds where pidfd_open is missing (kernels before 5.3, sandboxes that
// forbid it), and there too the opener is left to end by itself.
TEST_F(UpdateWindowTest, TheProgramQuitsOnlyWhenTheDesktopOpenedTheInstaller) {
  // Takes out the fixture's recorder, so that the built-in opener runs. handedOver stays empty in
  // this test.
  InstallerOpener::setOpener({});
  const QByteArray savedPath = qgetenv("PATH");
  const QString failed = QStringLiteral("Failed to launch the updater. Error ");
  const struct {
    const char* name;
    int pidfdError;  // 0: the kernel's pidfd_open
  } ways[] = {
      {"watched through a pidfd", 0},
      {"pidfd_open missing (ENOSYS)", ENOSYS},
      {"pidfd_open forbidden (EPERM)", EPERM},
  };
  // An opener ended by a signal has no exit status, so its code is a base plus the signal number.
  // The last two rows never start a process: the file is missing, or it lacks the right to
  // execute, and the message carries the errno value.
  const struct {
    const char* name;
    const char* ending;  // the stand-in's last line; null: no xdg-open at all
    bool executable;
    QString message;     // empty: the program quits
  } cases[] = {
      {"the desktop opens it", "exit 0", true, ""},
      {"the desktop cannot open it", "exit 4", true, failed + "4"},
      {"the opener is killed", "kill -KILL $$", true,
       failed + QString::number(InstallerOpener::kSignalledStatusBase + SIGKILL)},
      {"no opener", nullptr, true, failed + QString::number(ENOENT)},
      {"an opener that may not run", "exit 0", false, failed + QString::number(EACCES)},
  };
  for (const auto& way : ways) {
    int pidfdCalls = 0;
    if (way.pidfdError)
      InstallerOpener::setPidfdOpen([&](pid_t) {
        // Fails as the system call does, with -1 and errno set, and counts how often it was asked.
        // The lambda refers to locals of this loop, so it is taken out at the end of the round.
        ++pidfdCalls;
        errno = way.pidfdError;
        return -1;
      });
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ": " + c.name);
      dialogs->records.clear();
      quits = 0;
      QTemporaryDir bin;
      // The script and the test talk through three files: the script writes its argument to
      // "opened" when it starts, the test creates "go" to release it, and the script creates
      // "ended" if it saw "go".
      const QString go = bin.filePath("go");
      const QString opened = bin.filePath("opened");
      const QString ended = bin.filePath("ended");
      if (c.ending) {
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // It gives up waiting after ten seconds, so that a failed run leaves
        // nothing behind; it leaves a mark once it was let go.
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >'%1'\n"
                                    "i=0; while [ ! -e '%2' ] && [ $i -lt 1000 ]; do /bin/sleep 0.01; i=$((i+1)); done\n"
                                    "[ -e '%2' ] && : >'%3'\n%4\n")
                         .arg(opened, go, ended, QString::fromLatin1(c.ending))
                         .toUtf8());
        script.close();
        if (c.executable) script.setPermissions(script.permissions() | QFile::ExeOwner);
      }
      // The PATH holds this folder alone, so an xdg-open installed on the machine cannot be found.
      // It is also why the script calls sleep by its full path.
      qputenv("PATH", QFile::encodeName(bin.path()));

      UpdateWindow* w = offer(server->url("/install.bin"), kInstaller.size(), md5(kInstaller));
      // This waits for the end of the download only; the opener may still be running afterwards.
      ASSERT_TRUE(installAndWait(w));
      const bool runs = c.ending && c.executable;
      if (runs) {
        // Handed over, and nothing decided while the opener runs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(opened); }, 10000));
        // Gives a decision made too early the chance to show itself before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(messages().isEmpty());
        // Creating the empty file is what releases the script.
        QFile(go).open(QIODevice::WriteOnly);
      }
      // Either outcome ends the wait, so a wrong one fails at the checks below and not by running
      // out of time.
      ASSERT_TRUE(QTest::qWaitFor([&] { return quits > 0 || !messages().isEmpty(); }, 10000));
      qputenv("PATH", savedPath);

      // The opener came to its own end: it was let go, not killed.
      if (runs) {
        EXPECT_TRUE(QFile::exists(ended));
      }
      EXPECT_EQ(quits, c.message.isEmpty() ? 1 : 0);
      EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
      if (!c.message.isEmpty()) {
        ASSERT_EQ(window(), w);
        EXPECT_TRUE(w->bar->isVisible());
        EXPECT_TRUE(w->CancelButton->isVisible());
      }
      if (window()) window()->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Each opener that started was watched the way of this row.
    if (way.pidfdError) {
      // Three of the five rows start a process: the one that ends with 0, the one that ends with 4
      // and the killed one.
      EXPECT_EQ(pidfdCalls, 3);
    }
    InstallerOpener::setPidfdOpen({});
  }
}

TEST_F(UpdateWindowTest, ClosingDuringTheDownloadCancelsItWithoutAMessage) {
  UpdateWindow* w = offer(server->url("/install.bin"), kInstaller.size(), md5(kInstaller));
  w->InstallButton->click();
  // A weak pointer watches the download without keeping it alive. It expires once the window and
  // the transfer have both let go, which shows that closing leaves nothing running.
  std::weak_ptr<UpdateDownload> download = w->CURLForDownload;
  w->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return download.expired(); }, 10000));
  EXPECT_TRUE(dialogs->records.empty());
  EXPECT_TRUE(handedOver.isEmpty());
  // Cancelling writes the log but keeps the offered version, unlike the network failures in the
  // table above, which clear it.
  EXPECT_TRUE(QFile::exists(UpdaterEngine::UpdaterLogPath()));
  EXPECT_EQ(UpdaterEngine::LoadPrefValue("LastUpdateVersion"), "3.3.0");
}

TEST_F(UpdateWindowTest, ItsChoicesKeepOrForgetTheOfferedVersion) {
  struct Choice {
    const char* name;
    std::function<void(UpdateWindow*)> choose;
    QString lastVersion;
  };
  // Later and Escape clear the stored version, while Skip and the close box leave it at 3.3.0.
  const Choice choices[] = {
      {"Remind Me Later", [](UpdateWindow* w) { w->LaterButton->click(); }, ""},
      {"Escape", [](UpdateWindow* w) { QTest::keyClick(w->web, Qt::Key_Escape); }, ""},
      {"Skip This Version", [](UpdateWindow* w) { w->SkipButton->click(); }, "3.3.0"},
      {"close box", [](UpdateWindow* w) { w->close(); }, "3.3.0"},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    // Becomes null when the window is destroyed, which is checked below.
    QPointer<UpdateWindow> w = offer(server->url("/install.bin"), 1, "");
    c.choose(w);
    // The window counts as closed at once, although its deletion is still pending.
    EXPECT_EQ(window(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());  // closing destroys it
    EXPECT_EQ(UpdaterEngine::LoadPrefValue("LastUpdateVersion"), c.lastVersion);
  }
}

TEST_F(UpdateWindowTest, ReturnInstallsAndCancelWaitsTwoSeconds) {
  // Stands in for the timers' clock, so the two seconds pass through advance() and not by waiting.
  FakeClock clock;
  UpdateWindow* w = offer(server->url("/install.bin"), kInstaller.size() + 1, "");
  QTest::keyClick(w->web, Qt::Key_Return);
  EXPECT_FALSE(w->InstallButton->isVisible());
  EXPECT_FALSE(w->LaterButton->isVisible());
  EXPECT_FALSE(w->SkipButton->isVisible());
  EXPECT_TRUE(w->bar->isVisible());
  EXPECT_EQ(w->bar->geometry(), QRect(20, 360, 398, 20));
  EXPECT_TRUE(w->CancelButton->isVisible());
  EXPECT_FALSE(w->CancelButton->isEnabled());
  // Escape stands for Cancel during the download, so it must do nothing while that button is
  // disabled.
  QTest::keyClick(w->web, Qt::Key_Escape);
  EXPECT_EQ(window(), w);
  // One millisecond short of the 2000, then exactly there, to pin the limit from both sides.
  clock.advance(1999);
  EXPECT_FALSE(w->CancelButton->isEnabled());
  clock.advance(1);
  EXPECT_TRUE(w->CancelButton->isEnabled());
  QTest::keyClick(w->web, Qt::Key_Escape);
  EXPECT_EQ(window(), nullptr);
}

TEST_F(UpdateWindowTest, ShowsTheOfferWithItsTextsAndKeepsItsLayoutWhenResized) {
  UpdateWindow* w = offer(server->url("/install.bin"), 1, "");
  EXPECT_EQ(w->windowTitle(), "Software Update");
  EXPECT_EQ(w->Info1->text(), "A new version of Korvel Control is available!");
  EXPECT_EQ(w->Info2->text(),
            "Korvel Control 3.3.0 is now available\u2014you have 3.2.1. Would you like to download it now?");
  EXPECT_EQ(w->ReleaseNotesLabel->text(), "Release notes:");
  EXPECT_EQ(w->InstallButton->text(), "Install Update");
  EXPECT_EQ(w->LaterButton->text(), "Remind Me Later");
  EXPECT_EQ(w->SkipButton->text(), "Skip This Version");
  EXPECT_EQ(w->CancelButton->text(), "Cancel");
  // Plain text keeps a label from guessing the format: a version from a feed that looks like
  // markup is shown as it is written.
  EXPECT_EQ(w->Info1->textFormat(), Qt::PlainText);
  EXPECT_EQ(w->Info2->textFormat(), Qt::PlainText);

  // The parts keep a margin of 20 to the edges. At 700 by 450, Install and Cancel end at 502 + 178
  // = 530 + 150 = 680, and the bottom row ends at 410 + 20 = 430. The notes end at 110 + 288 =
  // 398, which leaves 12 above the buttons, the same gap as between the bar, ending at 518, and
  // Cancel at 530.
  w->resize(700, 450);
  EXPECT_EQ(w->Info1->geometry(), QRect(20, 14, 660, 20));
  EXPECT_EQ(w->web->geometry(), QRect(20, 110, 660, 288));
  EXPECT_EQ(w->SkipButton->geometry(), QRect(126, 410, 202, 20));
  EXPECT_EQ(w->InstallButton->geometry(), QRect(502, 410, 178, 20));
  EXPECT_EQ(w->bar->geometry(), QRect(20, 410, 498, 20));
  EXPECT_EQ(w->CancelButton->geometry(), QRect(530, 410, 150, 20));
}

TEST_F(UpdateWindowTest, TheInstallerTakesTheFirstFreeName) {
  QTemporaryDir folder;
  EXPECT_EQ(UpdateWindow::FindTempFile(folder.path()), folder.filePath("install.exe"));
  for (const char* taken : {"install.exe", "install1.exe"}) {
    QFile file(folder.filePath(taken));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  EXPECT_EQ(UpdateWindow::FindTempFile(folder.path()), folder.filePath("install2.exe"));
}

TEST_F(UpdateWindowTest, ATransferFailureIsToldWithItsCodes) {
  struct Failure {
    int result;
    long response;
    const char* lastLines;
  };
  // The codes of transfer and server are both printed, but the sentence after them follows the
  // server's answer first: 6 with 404 speaks of the missing file, not of the address lookup. A
  // pair without a sentence of its own, such as 47 with 301, ends after the line break.
  const Failure failures[] = {
      {6, 0, "Result: 6 Response: 0\nFailed to find IP for update server."},
      {5, 0, "Result: 5 Response: 0\nFailed to find IP for proxy server."},
      {7, 0, "Result: 7 Response: 0\nFailed to connect to server."},
      {27, 0, "Result: 27 Response: 0\nOut of memory."},
      {0, 503, "Result: 0 Response: 503\nService Unavailable."},
      {0, 500, "Result: 0 Response: 500\nInternal Server Error."},
      {6, 404, "Result: 6 Response: 404\nFile not found on server."},
      {47, 301, "Result: 47 Response: 301\n"},
  };
  for (const Failure& f : failures)
    EXPECT_EQ(UpdateDownload::FailureMessage(f.result, f.response), kNetworkError + "\n\n" + f.lastLines);
}

}  // namespace
