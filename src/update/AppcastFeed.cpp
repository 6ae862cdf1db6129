// The feed walk: finds the first item of the appcast that is newer than the
// running program. Nothing here has side effects; GotXML acts on the result.
#include <limits>

#include "FeedDocument.h"
#include "UpdaterEngine.h"

namespace UpdaterEngine {
namespace {

// What the walk needs besides the feed; kept together so the walk has no
// side effects.
struct WalkContext {
  QString runningVersion;
  QString language;
};

const FeedNode* FindChild(const FeedNode& node, const QString& name) {
  for (const FeedNode& child : node.children)
    if (child.isNamed(name)) return &child;
  return nullptr;
}

QString GetTextChild(const FeedNode& node) {
  for (const FeedNode& child : node.children)
    if (!child.isElement()) return child.text;
  return QString();
}

// The first link that is language-neutral or in the program's language;
// failing those, the first link at all.
QString FindDescriptionURL(const FeedNode& item, const QString& language) {
  QString fallback;
  for (const FeedNode& child : item.children) {
    if (!child.isNamed(QStringLiteral("releaseNotesLink"))) continue;
    const QString lang = child.attribute(QStringLiteral("xml:lang"));
    if (lang.isEmpty() || lang.compare(language, Qt::CaseInsensitive) == 0) return GetTextChild(child);
    if (fallback.isEmpty()) fallback = GetTextChild(child);
  }
  return fallback;
}

std::optional<UpdateOffer> walkItem(const FeedNode& item, const WalkContext& context) {
  const FeedNode* enclosure = FindChild(item, QStringLiteral("enclosure"));
  if (!enclosure) return std::nullopt;
  UpdateOffer offer;
  offer.releaseNotesURL = FindDescriptionURL(item, context.language);
  offer.downloadURL = enclosure->attribute(QStringLiteral("urlWin64"));
  offer.version = enclosure->attribute(QStringLiteral("sparkle:shortVersionString"));
  if (offer.version.isEmpty()) offer.version = enclosure->attribute(QStringLiteral("sparkle:version"));
  offer.length = LengthFromText(enclosure->attribute(QStringLiteral("lengthWin64")));
  offer.checksum = enclosure->attribute(QStringLiteral("MD5Win64"));
  if (context.runningVersion.compare(offer.version, Qt::CaseInsensitive) == 0) return std::nullopt;
  if (!VersionIsNewer(context.runningVersion, offer.version)) return std::nullopt;
  return offer;
}

std::optional<UpdateOffer> WalkChannel(const FeedNode& channel, const WalkContext& context) {
  for (const FeedNode& child : channel.children)
    if (child.isNamed(QStringLiteral("item")))
      if (std::optional<UpdateOffer> offer = walkItem(child, context)) return offer;
  return std::nullopt;
}

std::optional<UpdateOffer> WalkRSS(const FeedNode& rss, const WalkContext& context) {
  for (const FeedNode& child : rss.children)
    if (child.isNamed(QStringLiteral("channel")))
      if (std::optional<UpdateOffer> offer = WalkChannel(child, context)) return offer;
  return std::nullopt;
}

std::optional<UpdateOffer> WalkXML(const FeedDocument& document, const WalkContext& context) {
  for (const FeedNode& child : document.children())
    if (child.isNamed(QStringLiteral("rss")))
      if (std::optional<UpdateOffer> offer = WalkRSS(child, context)) return offer;
  return std::nullopt;
}

}  // namespace

qint64 LengthFromText(const QString& text) {
  // The leading number, its fraction dropped; a number too large for the
  // type stays the largest (no download can match it).
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  qint64 value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i].unicode() - u'0';
    if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
      return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

FeedReading ReadFeed(const QByteArray& feedText, const QString& runningVersion,
                     const QString& language) {
  FeedReading reading;
  FeedDocument document;
  reading.wellFormed = document.parse(feedText, kMaxFeedBytes);
  if (!reading.wellFormed) {
    reading.error = document.error();
    return reading;
  }
  reading.offer = WalkXML(document, WalkContext{runningVersion, language});
  return reading;
}

}  // namespace UpdaterEngine
