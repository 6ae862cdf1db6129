/*
 * Gives the update tests one HTTPS server for the whole suite and a clean state for each test.
 * SetUp puts lambdas that write into this object behind process-wide hooks, so TearDown has to
 * take them out again before the object goes. A typical test calls offer(), then installAndWait(),
 * and then looks at messages(), handedOver and quits. The transfers and the window's deletion
 * depend on the event loop, so tests wait for them or deliver the events themselves.
 */
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "core/PrefManager.h"
#include "platform/CurlMulti.h"
#include "platform/Dialogs.h"
#include "platform/InstallerOpener.h"
#include "platform/Paths.h"
#include "support/TestHttpsServer.h"
#include "update/UpdateWindow.h"
#include "update/UpdaterEngine.h"
#include "core/HalvCore.h"

// The update engine against a local HTTPS server whose authority the program
// trusts through KORVEL_CA_FILE. Dialogs are scripted, the installer opener
// and the program's quit are recorders, and every test has a preference file
// of its own.
class UpdateFixture : public ::testing::Test {
 protected:
  static inline const QByteArray kInstaller = QByteArray("KORVEL INSTALLER\0\x01\x02 body", 26);
  static inline const QString kFeedPath = QStringLiteral("/korvel-control/appcast-mac.xml");

  static void SetUpTestSuite() { server = new TestHttpsServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    // A fatal failure here keeps the test body from running, but TearDown still runs.
    ASSERT_TRUE(server->ok()) << server->error().toStdString();
    qputenv("KORVEL_CA_FILE", server->caFile().toLocal8Bit());
    // curl takes its proxy from these variables, and a proxy set on the machine would come between
    // the tests and the local server.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "KORVEL_UPDATE_HOST"})
      qunsetenv(name);
    // The server outlives the test, so what earlier tests requested from it has to be cleared.
    server->requested.clear();
    server->setReply("/install.bin", {200, kInstaller});
    auto scripted = std::make_unique<ScriptedDialogs>();
    // setInstance() takes over the ownership; this plain pointer stays behind for reading the
    // records.
    dialogs = scripted.get();
    Dialogs::setInstance(std::move(scripted));
    InstallerOpener::setOpener([this](const QString& path, const InstallerOpener::Done& done) {
      handedOver.append(path);
      QFile file(path);
      // Reads the file at the moment it is handed over, then answers at once with openerResult,
      // where 0 means that it was opened.
      if (file.open(QIODevice::ReadOnly)) handedOverBytes = file.readAll();
      done(openerResult);
    });
    UpdateWindow::setQuitHandler([this] { ++quits; });
    // Static, so it goes on counting from test to test: update-test-1, update-test-2 and so on.
    static int run = 0;
    QDir().mkpath(Paths::preferencesFolder());
    PrefManager::InitPrefs(QStringLiteral("update-test-%1").arg(++run));
    // The log has one path for all tests, so a leftover would look like one written by this test.
    QFile::remove(UpdaterEngine::UpdaterLogPath());
  }

  void TearDown() override {
    // The order matters: the window goes first, then its deferred deletion, then the wait for
    // running transfers. The hooks are cleared after that, because a transfer that is still ending
    // may call them.
    if (UpdateWindow* w = window()) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QTest::qWaitFor([] { return CurlMulti::instance().runningTransfers() == 0; }, 10000));
    InstallerOpener::setOpener({});
    InstallerOpener::setPidfdOpen({});
    UpdateWindow::setQuitHandler({});
    Dialogs::setInstance(nullptr);
    qunsetenv("KORVEL_CA_FILE");
  }

  // The update window when one is open.
  static UpdateWindow* window() {
    // A closed window stays among the top-level widgets until its deletion is delivered, so it has
    // to be passed over.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* update = qobject_cast<UpdateWindow*>(w); update && !update->isClosed()) return update;
    return nullptr;
  }

  static QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
  }

  // Opens the offer of 3.3.0 as the feed reader does.
  UpdateWindow* offer(const QString& downloadURL, qint64 length, const QString& checksum) {
    UpdaterEngine::SetLastUpdateVersion(QStringLiteral("3.3.0"));
    UpdateWindow* w = UpdateWindow::Instance();
    w->Init(QStringLiteral("3.3.0"), QString(), downloadURL, length, checksum, QStringLiteral("Korvel Control"));
    return w;
  }

  // Presses Install Update and waits until the download has ended.
  static bool installAndWait(UpdateWindow* w) {
    w->InstallButton->click();
    // The window may be destroyed while waiting, and that counts as an end too; a plain pointer
    // would then dangle.
    QPointer<UpdateWindow> watched(w);
    return QTest::qWaitFor([&] { return !watched || !watched->CURLForDownload; }, 10000);
  }

  QStringList messages() const {
    QStringList texts;
    for (const ScriptedDialogs::Record& r : dialogs->records) texts.append(r.text);
    return texts;
  }

  static TestHttpsServer* server;
  ScriptedDialogs* dialogs = nullptr;
  QStringList handedOver;
  QByteArray handedOverBytes;
  int openerResult = 0;
  int quits = 0;
};
inline TestHttpsServer* UpdateFixture::server = nullptr;
