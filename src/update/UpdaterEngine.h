#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "NamedText.h"

class CurlTransfer;

// How the program looks for new versions of itself. Without the system's
// update framework (Linux has none) its own engine checks, from the second
// launch on: a look-up of the feed host, the feed transfer, the feed walk and,
// for a newer version, the update window with download and installer
// hand-over. Everything runs on the main event loop and never waits on it.
namespace UpdaterEngine {

inline constexpr NamedText kFailedToFindUpdate{
    "UpdaterEngine", "kFailedToFindUpdate",
    "An error occurred in retrieving update information. Please try again later."};
// The language code of the program's localisation; "?" matches none.
inline constexpr NamedText kLanguage{"UpdaterEngine", "kLanguage", "?"};

// A feed larger than this is no feed: it is refused unread.
inline constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;

// ---- Settings and start-up -----------------------------------------------

// The update host: KORVEL_UPDATE_HOST of the environment (host or host:port,
// for a user's own mirror and for tests) when it names one, else the build's.
QString UpdateHost();
// The https addresses of the release and the beta feed on the update host.
QString ReleaseFeedURL();
QString BetaFeedURL();

// Once at start-up, after the main window exists.
void Init(const QString& feedAddress, const QString& programName);
// The menu command: the framework's interactive check; nothing without it.
void CheckForUpdates();
// Loads the update framework from the application's "Frameworks" folder.
void CheckUpdateMac();
// One automatic check of the own engine: a reachability look-up of the feed
// host, then the feed transfer.
void SearchUpdate();
// Looks the feed host up without blocking; answer(true) when it resolves.
void HasInternetConnection(std::function<void(bool reachable)> answer);
// The host of an address, without user part or port ("" when it has none).
QString FindDomainName(const QString& address);

// The engine's values in the program's preference file, written through.
void SavePrefValue(const QString& key, const QString& value);
// The stored text; empty when absent.
QString LoadPrefValue(const QString& key);
bool SecondLaunchFlag();
void SetSecondLaunchFlag(bool value);
bool automaticallyCheckForUpdates();
void SetLastUpdateVersion(const QString& version);

// Module state, set by Init.
QString URL();
QString domainName();
QString appname();
bool hasUpdater();

// ---- Feed and versions -----------------------------------------------------

// The one version rule of the program (the update check and the firmware
// update both ask it): true when candidate names a newer version than
// reference. Each run of the digits 0-9 is one number, every other character
// only separates runs; the shorter list counts as padded with zeros and the
// first differing number decides; equal lists make the candidate newer only
// when it had more numbers (1.2.0 is newer than 1.2). Runs of any length
// compare exactly. No side effects.
bool VersionIsNewer(const QString& reference, const QString& candidate);

// What one feed item offers.
struct UpdateOffer {
  QString version;
  QString releaseNotesURL;
  QString downloadURL;
  qint64 length = 0;
  QString checksum;

  bool operator==(const UpdateOffer&) const = default;
};

struct FeedReading {
  bool wellFormed = false;
  QString error;  // why it is not, with the line
  std::optional<UpdateOffer> offer;
};
// Reads a feed and finds the first item newer than runningVersion, with the
// release notes for language. No side effects: the fuzz target's entry.
FeedReading ReadFeed(const QByteArray& feedText, const QString& runningVersion,
                     const QString& language);
// The feed transfer's body: an offer opens the update window; a feed that
// is not well-formed (or far too large) gets kFailedToFindUpdate.
void GotXML(const QByteArray& feedText);
// "12345678" gives 12345678, "12.9" 12, text without a leading number 0.
qint64 LengthFromText(const QString& text);

// ---- Transfers -------------------------------------------------------------

// The proxy of one transfer.
struct ProxyHolder {
  QString HTTPProxyAddress;  // empty: no proxy
  int HTTPProxyPort = 0;     // 0 or less: no port
  QString userName;
  QString password;
};
// Fills the holder from the platform's proxy settings.
void SetSocketProxy(ProxyHolder& holder);
// "host:port", "host" or "" for no proxy.
QString ProxyText(const ProxyHolder& holder);
void ApplyProxyHolder(const ProxyHolder& holder, CurlTransfer& transfer);

void CURLSearchUpdate();
void CURLSearchUpdateFinished(CurlTransfer& transfer, int result);
// Options both update transfers share.
void CURLConfigure(CurlTransfer& transfer);
void CURLRun(const std::shared_ptr<CurlTransfer>& transfer);
// The running feed transfer, or none.
std::shared_ptr<CurlTransfer> CURLForSearchUpdate();

// "Updater.log" in the preferences folder: the trace of the last failed transfer.
QString UpdaterLogPath();
void WriteUpdaterLog(const QByteArray& trace);

}  // namespace UpdaterEngine
