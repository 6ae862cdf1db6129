#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <memory>

#include "TestEnvironment.h"
#include "platform/Paths.h"

namespace {
// As open as /tmp, which a test's temporary folder stands in for: tests that
// play another user open a folder of their own in it to that user.
bool openAsTmp(const QString& path) { return ::chmod(QFile::encodeName(path).constData(), 01777) == 0; }

// Each test gets a temporary folder of its own (TMPDIR, which QDir::tempPath,
// mkdtemp's callers and the shell's mktemp read), removed when the test
// ends. A program under test may leave files there on purpose, as the
// update window leaves the installer for the desktop's opener, or be ended
// before it cleans up; none of it outlives the test. Between tests, and for
// what a suite sets up, TMPDIR is a folder in the binary's home.
class TemporaryFolderPerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit TemporaryFolderPerTest(QString between) : between(std::move(between)) {}

  void OnTestStart(const ::testing::TestInfo&) override {
    folder = std::make_unique<QTemporaryDir>(QDir(between).filePath(QStringLiteral("test-XXXXXX")));
    if (folder->isValid() && openAsTmp(folder->path())) qputenv("TMPDIR", QFile::encodeName(folder->path()));
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    qputenv("TMPDIR", QFile::encodeName(between));
    folder.reset();
  }

 private:
  const QString between;
  std::unique_ptr<QTemporaryDir> folder;
};
}  // namespace

bool prepareTestEnvironment(QTemporaryDir& home) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!home.isValid()) return false;
  for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    const QString folder = home.filePath(QString::fromLatin1(var).toLower());
    QDir().mkpath(folder);
    qputenv(var, folder.toUtf8());
  }
  qputenv("HOME", home.path().toUtf8());
  // Others may pass through the home to the temporary folders, not list it.
  const QString temporary = home.filePath(QStringLiteral("tmp"));
  if (::chmod(QFile::encodeName(home.path()).constData(), 0711) != 0 || !QDir().mkpath(temporary) ||
      !openAsTmp(temporary))
    return false;
  qputenv("TMPDIR", QFile::encodeName(temporary));
  // gtest owns its listeners and deletes them at exit.
  ::testing::UnitTest::GetInstance()->listeners().Append(new TemporaryFolderPerTest(temporary));
  return true;
}

void finishCoreTestEnvironment() { Paths::setResourceFolderOverride(QStringLiteral(KORVEL_TEST_RESOURCES)); }
