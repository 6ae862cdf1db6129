// Update feeds: the bytes of the feed transfer's body, through the feed
// reader and walk that GotXML runs (parse, bounds, items, version rule,
// release-notes language), as the running program would read them.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "update/UpdaterEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray feed(reinterpret_cast<const char*>(data), qsizetype(size));
  const UpdaterEngine::FeedReading reading =
      UpdaterEngine::ReadFeed(feed, QStringLiteral("3.2.1"), QStringLiteral("en"));
  // The offer's parts are what the window is given; reading them all keeps
  // the sanitizers looking at every one.
  if (reading.offer) {
    volatile qsizetype sink = reading.offer->version.size() + reading.offer->releaseNotesURL.size() +
                              reading.offer->downloadURL.size() + reading.offer->checksum.size();
    (void)sink;
  }
  return 0;
}
