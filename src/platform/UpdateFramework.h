#pragma once
#include <QString>
#include <functional>
#include <memory>

// The system's update framework, which some platforms carry inside the
// application. Linux has none: the loader reports "not loaded" and the
// program's own update engine does the work. Tests load a stand-in.
namespace UpdateFramework {

class Updater {
 public:
  virtual ~Updater() = default;
  virtual void setAutomaticallyDownloadsUpdates(bool on) = 0;
  virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
  virtual bool automaticallyChecksForUpdates() const = 0;
  virtual void checkForUpdatesInBackground() = 0;
  virtual void checkForUpdates() = 0;
};

// The framework of the given folder, loaded; none when it does not load.
std::unique_ptr<Updater> LoadFramework(const QString& frameworkFolder);

using Loader = std::function<std::unique_ptr<Updater>(const QString& frameworkFolder)>;
// An empty loader restores the platform's.
void setLoader(Loader loader);
}  // namespace UpdateFramework
