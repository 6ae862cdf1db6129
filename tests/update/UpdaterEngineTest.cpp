#include <QLabel>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>

#include "UpdateFixture.h"
#include "platform/CurlTransfer.h"
#include "platform/UpdateFramework.h"
#include "support/LogCapture.h"

namespace {

class UpdaterEngineTest : public UpdateFixture {
 protected:
  // Waits until the feed transfer the server has seen has ended.
  static bool feedTransferEnded() {
    return QTest::qWaitFor(
        [] { return server->requested.contains(kFeedPath) && !UpdaterEngine::CURLForSearchUpdate(); }, 10000);
  }
};

const QString kFailedToFindUpdate =
    QStringLiteral("An error occurred in retrieving update information. Please try again later.");
const QString kLookingUp = QStringLiteral("INFO: Update check: looking up 127.0.0.1");

QByteArray feedOffering(const QString& version, const QString& download, const QString& notes) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
             "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
             " <channel>\n  <title>Korvel Control</title>\n"
             "  <item>\n   <title>Version 3.1</title>\n"
             "   <enclosure sparkle:shortVersionString=\"3.1\" urlWin64=\"%2\" lengthWin64=\"1\"/>\n  </item>\n"
             "  <item>\n   <title>Version %1</title>\n"
             "   <sparkle:releaseNotesLink>%3</sparkle:releaseNotesLink>\n"
             "   <enclosure url=\"https://elsewhere.example/ignored.dmg\" sparkle:version=\"849\"\n"
             "              sparkle:shortVersionString=\"%1\" urlWin64=\"%2\" lengthWin64=\"26\" MD5Win64=\"x\"/>\n"
             "  </item>\n </channel>\n</rss>\n")
      .arg(version, download, notes)
      .toUtf8();
}

TEST_F(UpdaterEngineTest, TheSecondLaunchOffersTheNewerVersion) {
  qputenv("KORVEL_UPDATE_HOST", server->hostAndPort().toLatin1());
  server->setReply(kFeedPath, {200, feedOffering("3.3.0", server->url("/install.bin"), server->url("/notes.html")),
                               "application/rss+xml"});
  server->setReply("/notes.html", {200, "<h1>Korvel Control 3.3.0</h1><p>Fixes the level meters.</p>", "text/html"});
  LogCapture log;
  // As start-up names the program before the update check.
  const QString savedName = HalvCore::programName;
  HalvCore::programName = QStringLiteral("Korvel Control");

  UpdaterEngine::Init(UpdaterEngine::ReleaseFeedURL(), QString());  // the first launch
  QCoreApplication::processEvents();
  EXPECT_FALSE(log.contains(kLookingUp));
  EXPECT_TRUE(server->requested.isEmpty());
  EXPECT_EQ(UpdaterEngine::LoadPrefValue("SecondLaunchFlag"), "true");

  UpdaterEngine::Init(UpdaterEngine::ReleaseFeedURL(), QString());  // the second launch
  HalvCore::programName = savedName;
  EXPECT_EQ(UpdaterEngine::URL(), server->url(kFeedPath));
  EXPECT_TRUE(log.contains(kLookingUp));
  ASSERT_TRUE(QTest::qWaitFor([] { return window() && window()->isVisible(); }, 10000));
  UpdateWindow* w = window();
  EXPECT_EQ(w->windowTitle(), "Software Update");
  EXPECT_EQ(w->Info1->text(), "A new version of Korvel Control is available!");
  EXPECT_EQ(w->Info2->text(),
            "Korvel Control 3.3.0 is now available\u2014you have 3.2.1. Would you like to download it now?");
  EXPECT_EQ(w->DownloadURL, server->url("/install.bin"));
  EXPECT_EQ(w->DownloadLength, 26);
  EXPECT_EQ(w->DownloadCheckSum, "x");
  EXPECT_EQ(UpdaterEngine::LoadPrefValue("LastUpdateVersion"), "3.3.0");
  ASSERT_TRUE(QTest::qWaitFor([w] { return w->web->toPlainText().contains("Fixes the level meters."); }, 10000));
  EXPECT_TRUE(dialogs->records.empty());
}

struct FeedOutcome {
  const char* name;
  TestHttpsServer::Reply reply;
  QStringList messages;
  bool updaterLog;
};

TEST_F(UpdaterEngineTest, AFeedThatFailsIsLoggedAndOneThatIsNoFeedIsTold) {
  // Well under the size bound, but far beyond what one element may carry.
  QByteArray hostileFeed = "<rss><channel><item><enclosure sparkle:shortVersionString=\"9\"";
  for (int i = 0; i < 100000; ++i) hostileFeed += " a" + QByteArray::number(i) + "=\"\"";
  hostileFeed += "/></item></channel></rss>";
  const FeedOutcome outcomes[] = {
      {"404", {404, "Not Found", "text/html"}, {}, true},
      {"redirect to http", {302, "", "text/plain", server->url(kFeedPath).replace("https:", "http:").toLatin1()}, {}, true},
      {"nothing newer", {200, feedOffering("3.2.1", "https://h/i", "")}, {}, false},
      {"not XML", {200, "<html><body>Welcome"}, {kFailedToFindUpdate}, false},
      {"empty", {200, ""}, {kFailedToFindUpdate}, false},
      {"far larger than a feed", {200, QByteArray(UpdaterEngine::kMaxFeedBytes + 1, ' ')}, {kFailedToFindUpdate}, true},
      {"100,000 attributes on one element", {200, hostileFeed}, {kFailedToFindUpdate}, false},
      {"the same in UTF-16", {200, QByteArray(QStringEncoder(QStringConverter::Utf16LE)(QString::fromUtf8(hostileFeed)))},
       {kFailedToFindUpdate}, false},
  };
  for (const FeedOutcome& o : outcomes) {
    SCOPED_TRACE(o.name);
    server->requested.clear();
    dialogs->records.clear();
    QFile::remove(UpdaterEngine::UpdaterLogPath());
    server->setReply(kFeedPath, o.reply);
    UpdaterEngine::SetSecondLaunchFlag(true);
    UpdaterEngine::Init(server->url(kFeedPath), QStringLiteral("Korvel Control"));
    ASSERT_TRUE(feedTransferEnded());
    EXPECT_EQ(messages(), o.messages);
    EXPECT_EQ(QFile::exists(UpdaterEngine::UpdaterLogPath()), o.updaterLog);
    EXPECT_EQ(window(), nullptr);
  }
}

struct LaunchCase {
  const char* name;
  const char* secondLaunchFlag;  // null: absent
  const char* automaticChecks;
  bool checks;
};

TEST_F(UpdaterEngineTest, OnlyASecondLaunchWithAutomaticChecksOnLooksForUpdates) {
  const LaunchCase cases[] = {
      {"first launch", nullptr, nullptr, false},
      {"second launch", "true", nullptr, true},
      {"flag in capitals", "TRUE", nullptr, true},
      {"flag false", "false", nullptr, false},
      {"checks off in capitals", "true", "FALSE", false},
      {"checks with any other text", "true", "no", true},
      {"checks empty", "true", "", true},
  };
  server->setReply(kFeedPath, {200, feedOffering("1.0", "https://h/i", "")});
  for (const LaunchCase& c : cases) {
    SCOPED_TRACE(c.name);
    server->requested.clear();
    static int run = 0;
    PrefManager::InitPrefs(QStringLiteral("launch-%1").arg(++run));
    if (c.secondLaunchFlag) UpdaterEngine::SavePrefValue("SecondLaunchFlag", c.secondLaunchFlag);
    if (c.automaticChecks) UpdaterEngine::SavePrefValue("automaticallyChecksForUpdates", c.automaticChecks);
    LogCapture log;
    UpdaterEngine::Init(server->url(kFeedPath), QStringLiteral("Korvel Control"));
    EXPECT_EQ(log.contains(kLookingUp), c.checks);
    if (c.checks) {
      EXPECT_TRUE(feedTransferEnded());
    }
    EXPECT_EQ(UpdaterEngine::LoadPrefValue("SecondLaunchFlag"), "true");
  }
}

TEST_F(UpdaterEngineTest, TheProgramNameComesFromTheCallerOrTheProcess) {
  UpdaterEngine::Init(server->url(kFeedPath), QStringLiteral("Tool.app"));
  EXPECT_EQ(UpdaterEngine::appname(), "Tool.app");
  const QString saved = HalvCore::programName;
  HalvCore::programName = QStringLiteral("Tool.APP.debug");
  UpdaterEngine::Init(server->url(kFeedPath), QString());
  HalvCore::programName = saved;
  EXPECT_EQ(UpdaterEngine::appname(), "Tool");
}

TEST_F(UpdaterEngineTest, TheHostOfTheEnvironmentCountsOnlyWhenItIsAHost) {
  const std::pair<const char*, QString> cases[] = {
      {"mirror.example", "https://mirror.example/korvel-control/appcast-mac.xml"},
      {"mirror.example:8443", "https://mirror.example:8443/korvel-control/appcast-mac.xml"},
      {"evil.example/other", "https://www.ostrand-broadcast.com/korvel-control/appcast-mac.xml"},
      {"user@mirror.example", "https://www.ostrand-broadcast.com/korvel-control/appcast-mac.xml"},
      {"", "https://www.ostrand-broadcast.com/korvel-control/appcast-mac.xml"},
  };
  for (const auto& [host, feed] : cases) {
    qputenv("KORVEL_UPDATE_HOST", host);
    EXPECT_EQ(UpdaterEngine::ReleaseFeedURL(), feed) << host;
  }
  qputenv("KORVEL_UPDATE_HOST", "mirror.example");
  EXPECT_EQ(UpdaterEngine::BetaFeedURL(), "https://mirror.example/korvel-control/appcast-mac-beta.xml");
}

// A stand-in for the system's update framework that records what it is asked.
class FakeUpdater : public UpdateFramework::Updater {
 public:
  explicit FakeUpdater(QStringList* calls) : calls(calls) {}
  void setAutomaticallyDownloadsUpdates(bool on) override { calls->append(QString("downloads %1").arg(on)); }
  void setAutomaticallyChecksForUpdates(bool on) override {
    checks = on;
    calls->append(QString("checks %1").arg(on));
  }
  bool automaticallyChecksForUpdates() const override { return checks; }
  void checkForUpdatesInBackground() override { calls->append("background"); }
  void checkForUpdates() override { calls->append("interactive"); }
  QStringList* calls;
  bool checks = false;
};

TEST_F(UpdaterEngineTest, AFrameworkThatLoadsDoesTheWorkAndOneThatDoesNotLeavesItToTheEngine) {
  const QString frameworks = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../Frameworks");
  ASSERT_FALSE(QFileInfo::exists(frameworks));
  ASSERT_TRUE(QDir().mkpath(frameworks + "/Sparkle.framework"));
  server->setReply(kFeedPath, {200, feedOffering("1.0", "https://h/i", "")});
  for (const bool loads : {true, false}) {
    SCOPED_TRACE(loads ? "loads" : "does not load");
    QStringList calls;
    QString loadedFrom;
    UpdateFramework::setLoader([&](const QString& folder) -> std::unique_ptr<UpdateFramework::Updater> {
      loadedFrom = folder;
      if (!loads) return nullptr;
      return std::make_unique<FakeUpdater>(&calls);
    });
    UpdaterEngine::SetSecondLaunchFlag(true);
    LogCapture log;
    UpdaterEngine::Init(server->url(kFeedPath), QString());
    UpdaterEngine::CheckForUpdates();
    EXPECT_EQ(QFileInfo(loadedFrom).canonicalFilePath(), QFileInfo(frameworks + "/Sparkle.framework").canonicalFilePath());
    EXPECT_EQ(UpdaterEngine::hasUpdater(), loads);
    EXPECT_EQ(log.contains(kLookingUp), !loads);
    const QStringList expected = loads ? QStringList{"downloads 0", "checks 1", "background", "interactive"}
                                       : QStringList{};
    EXPECT_EQ(calls, expected);
    if (!loads) {
      EXPECT_TRUE(feedTransferEnded());
    }
  }
  UpdateFramework::setLoader({});
  QDir(frameworks).removeRecursively();
  UpdaterEngine::Init(server->url("/none"), QString());  // no updater left for later tests
}

// Answers every proxy request that it needs credentials, after reading it.
class RefusingProxy : public QTcpServer {
 public:
  RefusingProxy() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      QTcpSocket* socket = nextPendingConnection();
      connect(socket, &QTcpSocket::readyRead, socket, [socket] {
        if (!socket->readAll().contains("\r\n\r\n")) return;
        socket->write("HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
      });
    });
    listen(QHostAddress::LocalHost, 0);
  }
};

TEST_F(UpdaterEngineTest, ProxyCredentialsNeverReachTheUpdaterLog) {
  RefusingProxy proxy;
  ASSERT_TRUE(proxy.isListening());
  qputenv("https_proxy", QStringLiteral("http://keeper:pr0xy-s3cret@127.0.0.1:%1").arg(proxy.serverPort()).toLatin1());
  UpdaterEngine::SetSecondLaunchFlag(true);
  UpdaterEngine::Init(server->url(kFeedPath), QString());
  ASSERT_TRUE(QTest::qWaitFor([] { return QFile::exists(UpdaterEngine::UpdaterLogPath()); }, 10000));
  QFile logFile(UpdaterEngine::UpdaterLogPath());
  ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
  const QByteArray log = logFile.readAll();
  EXPECT_TRUE(log.contains("> Proxy-Authorization: [hidden]\n")) << log.constData();
  EXPECT_TRUE(log.contains("< HTTP/1.1 407")) << log.constData();
  EXPECT_FALSE(log.contains("pr0xy-s3cret"));
  EXPECT_FALSE(log.contains(QByteArray("keeper:pr0xy-s3cret").toBase64()));
  EXPECT_FALSE(log.contains("keeper"));
  EXPECT_TRUE(server->requested.isEmpty());
  EXPECT_TRUE(dialogs->records.empty());
}

}  // namespace
