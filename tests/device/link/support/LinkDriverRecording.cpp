// The link driver with the recording host as the link's host.
#include "LinkDriver.h"
#include "RecordingHost.h"

namespace linktest {

void LinkDriver::attachHost() {
  RecordingHost& host = recordingHost();
  previousCacheFolder = host.cacheFolder;
  host.cacheFolder = cache.path();
}

void LinkDriver::registerDevice() {}

void LinkDriver::detachHost() { recordingHost().cacheFolder = previousCacheFolder; }

}  // namespace linktest
