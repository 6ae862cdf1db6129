/*
 * Decides at start-up who looks for a new version: an update framework bundled with the
 * application, or this engine itself. Init fills one shared state that the checks read, so it has
 * to run before them. The engine's own path goes from SearchUpdate through an asynchronous host
 * look-up to the feed transfer, whose body comes back to GotXML and may open the update window.
 * The preference file carries the launch flag, the automatic-check setting and the last offered
 * version between runs.
 */
#include "UpdaterEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QUrl>

#include "UpdateWindow.h"
#include "app/App.h"
#include "core/HalvCore.h"
#include "core/PrefManager.h"
#include "platform/Dialogs.h"
#include "platform/UpdateFramework.h"

namespace UpdaterEngine {
namespace {

const QString kReleaseFeedPath = QStringLiteral("/korvel-control/appcast-mac.xml");
const QString kBetaFeedPath = QStringLiteral("/korvel-control/appcast-mac-beta.xml");

// Changing a key orphans the stored value: with this one renamed, the next start would count as a
// first launch and skip the check.
const QString kSecondLaunchFlagKey = QStringLiteral("SecondLaunchFlag");
const QString kAutomaticChecksKey = QStringLiteral("automaticallyChecksForUpdates");
const QString kLastUpdateVersionKey = QStringLiteral("LastUpdateVersion");

// Lives as long as the process. A null updaterRef means that no framework was loaded and the own
// engine is in charge.
struct EngineState {
  QString URL;
  QString domainName;
  QString appname;
  std::unique_ptr<UpdateFramework::Updater> updaterRef;
};

EngineState& state() {
  static EngineState s;
  return s;
}

// A host (or host:port) and nothing else: no scheme, user part, path or query.
bool isHostAndPort(const QString& text) {
  if (text.isEmpty()) return false;
  // The text is parsed in place between scheme and slash, so extra parts show up in the result:
  // "host/x" gives the path "/x/" and is refused, while "host:8443" leaves just "/". An accepted
  // value therefore joins cleanly with the feed paths, which begin with a slash.
  const QUrl url(QStringLiteral("https://") + text + u'/', QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
         url.path() == QStringLiteral("/") && !url.hasQuery() && !url.hasFragment();
}

QString feedURL(const QString& path) { return QStringLiteral("https://") + UpdateHost() + path; }

// The program's own name without the endings a packaged executable carries.
// The process carries the name users know ("Korvel Control"); the file on
// disk is named for the shell (korvel-control) and stands in only without it.
QString programNameFromExecutable() {
  QString name = HalvCore::programName.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                                 : HalvCore::programName;
  for (const QString& ending : {QStringLiteral(".exe"), QStringLiteral(".app"), QStringLiteral(".debug")}) {
    const qsizetype at = name.indexOf(ending, 0, Qt::CaseInsensitive);
    if (at >= 0) name.remove(at, ending.size());
  }
  return name;
}

}  // namespace

QString UpdateHost() {
  const QString configured = qEnvironmentVariable("KORVEL_UPDATE_HOST").trimmed();
  if (!configured.isEmpty()) {
    // A malformed setting is logged and then ignored, so a typing error in the environment does
    // not stop the checks.
    if (isHostAndPort(configured)) return configured;
    HalvCore::Log(3, QStringLiteral(
                         "KORVEL_UPDATE_HOST is not a host or host:port; the built-in update host is used."));
  }
  // Here the name is a macro holding a string literal fixed at build time, not the environment
  // variable read above.
  return QStringLiteral(KORVEL_UPDATE_HOST);
}

QString ReleaseFeedURL() { return feedURL(kReleaseFeedPath); }
QString BetaFeedURL() { return feedURL(kBetaFeedPath); }

void Init(const QString& feedAddress, const QString& programName) {
  EngineState& s = state();
  // CheckUpdateMac leaves the state alone when it finds no framework, so an updater from an
  // earlier Init has to go first.
  s.updaterRef.reset();
  s.URL = feedAddress;
  s.domainName = FindDomainName(feedAddress);
  s.appname = programName.isEmpty() ? programNameFromExecutable() : programName;
  CheckUpdateMac();
  // The order matters: CheckUpdateMac has to settle updaterRef before this test, and the flag is
  // set only after it has been read. On a first launch the flag is absent, so no check runs; the
  // next launch finds "true" and checks.
  if (SecondLaunchFlag() && !s.updaterRef && automaticallyCheckForUpdates()) SearchUpdate();
  SetSecondLaunchFlag(true);
}

void CheckForUpdates() {
  if (state().updaterRef) state().updaterRef->checkForUpdates();
}

void CheckUpdateMac() {
  // Contents/Frameworks beside the executable's folder, as the framework is bundled.
  const QDir executableFolder(QCoreApplication::applicationDirPath());
  // cleanPath resolves the "..": an executable in "/opt/app/bin" looks in "/opt/app/Frameworks".
  const QString framework = QDir::cleanPath(
      executableFolder.absoluteFilePath(QStringLiteral("../Frameworks/Sparkle.framework")));
  if (!QFileInfo::exists(framework)) return;
  std::unique_ptr<UpdateFramework::Updater> updater = UpdateFramework::LoadFramework(framework);
  if (!updater) return;
  state().updaterRef = std::move(updater);
  UpdateFramework::Updater& loaded = *state().updaterRef;
  loaded.setAutomaticallyDownloadsUpdates(false);
  loaded.setAutomaticallyChecksForUpdates(true);
  // The setting is read back rather than assumed, so the background check starts only if the
  // framework reports it as on.
  if (loaded.automaticallyChecksForUpdates()) loaded.checkForUpdatesInBackground();
}

void SearchUpdate() {
  HalvCore::Log(1, QStringLiteral("Update check: looking up %1").arg(state().domainName));
  HasInternetConnection([](bool reachable) {
    if (reachable)
      CURLSearchUpdate();
    else
      HalvCore::Log(1, QStringLiteral("Update check: the update host does not resolve."));
  });
}

void HasInternetConnection(std::function<void(bool reachable)> answer) {
  const QString host = state().domainName;
  // Without a host the answer comes at once, before this function returns; otherwise it comes
  // later from the event loop. Callers must cope with both.
  if (host.isEmpty()) {
    answer(false);
    return;
  }
  // Asynchronous: start-up and the 2 ms tick never wait for a name service.
  QHostInfo::lookupHost(host, QCoreApplication::instance(), [answer](const QHostInfo& info) {
    answer(info.error() == QHostInfo::NoError && !info.addresses().isEmpty());
  });
}

// For the authority "u@host:8443" the last "@" is at 1, which leaves "host:8443", and the colon at
// 4 then leaves "host". Without "@" the search gives -1, so the cut starts at 0 and keeps
// everything.
QString FindDomainName(const QString& address) {
  const qsizetype slashes = address.indexOf(QStringLiteral("//"));
  if (slashes < 0) return QString();
  const qsizetype start = slashes + 2;
  const qsizetype end = address.indexOf(u'/', start);
  QString authority = end < 0 ? address.mid(start) : address.mid(start, end - start);
  // The name service knows hosts only: a user part or a port would make
  // every look-up fail.
  authority = authority.mid(authority.lastIndexOf(u'@') + 1);
  // Bracketed hosts contain colons themselves, so they are cut at the bracket before the port rule
  // applies: "[a:b]:80" gives "a:b". An unclosed bracket gives an empty host.
  if (authority.startsWith(u'[')) {
    const qsizetype close = authority.indexOf(u']');
    return close < 0 ? QString() : authority.mid(1, close - 1);
  }
  // With no colon indexOf gives -1, and left(-1) returns the whole text.
  return authority.left(authority.indexOf(u':'));
}

void SavePrefValue(const QString& key, const QString& value) { PrefManager::SetPref(key, value); }

QString LoadPrefValue(const QString& key) {
  const QString value = PrefManager::GetPref(key);
  // The text "null" is read as an absent value.
  return value == QStringLiteral("null") ? QString() : value;
}

bool SecondLaunchFlag() {
  return LoadPrefValue(kSecondLaunchFlagKey).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

void SetSecondLaunchFlag(bool value) {
  SavePrefValue(kSecondLaunchFlagKey, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool automaticallyCheckForUpdates() {
  // Checks are on unless "false" is stored, so an absent setting counts as on.
  return LoadPrefValue(kAutomaticChecksKey).compare(QStringLiteral("false"), Qt::CaseInsensitive) != 0;
}

void SetLastUpdateVersion(const QString& version) { SavePrefValue(kLastUpdateVersionKey, version); }

void GotXML(const QByteArray& feedText) {
  const FeedReading reading = ReadFeed(feedText, App::ShortVersion, kLanguage.text());
  if (!reading.wellFormed) {
    HalvCore::Log(3, QStringLiteral("Update feed refused: %1").arg(reading.error));
    Dialogs::message(kFailedToFindUpdate.text());
    return;
  }
  // No newer version ends the check without telling the user.
  if (!reading.offer) return;
  const UpdateOffer& offer = *reading.offer;
  // Stored before the window opens, so the version is recorded whichever button the user then
  // chooses.
  SetLastUpdateVersion(offer.version);
  UpdateWindow::Instance()->Init(offer.version, offer.releaseNotesURL, offer.downloadURL, offer.length,
                                 offer.checksum, appname());
}

QString URL() { return state().URL; }
QString domainName() { return state().domainName; }
QString appname() { return state().appname; }
bool hasUpdater() { return state().updaterRef != nullptr; }

}  // namespace UpdaterEngine
