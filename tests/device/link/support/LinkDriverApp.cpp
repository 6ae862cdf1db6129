// The link driver with the application as the link's host.
#include "LinkDriver.h"
#include "app/App.h"
#include "core/MenuEnhancer.h"

namespace linktest {

void LinkDriver::attachHost() {
  if (App* app = theApp()) {
    previousCacheFolder = app->cacheFolderItem;
    app->cacheFolderItem = cache.path();
    // The panel names its menus through the menu-name map, as at start-up.
    MenuEnhancer::Init(app->menuNameIconMap());
  }
}

void LinkDriver::registerDevice() {
  if (App* app = theApp()) app->connectedKorvels.append(kv);
}

void LinkDriver::detachHost() {
  if (App* app = theApp()) {
    if (kv) app->RemoveKorvel(kv);
    app->cacheFolderItem = previousCacheFolder;
  }
}

}  // namespace linktest
