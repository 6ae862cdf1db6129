#pragma once
#include <QString>

// Where the program finds its resources and keeps its user files.
namespace Paths {
// "Resources" beside the executable's folder (bin/ and Resources/ side by side).
QString resourceFolder();
// Tests point the resource folder elsewhere; an empty text restores the default.
void setResourceFolderOverride(const QString& folder);

QString applicationDataFolder();  // GenericDataLocation
QString cacheFolder();            // GenericCacheLocation
QString preferencesFolder();      // GenericConfigLocation
}  // namespace Paths
