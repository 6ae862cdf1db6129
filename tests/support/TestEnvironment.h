#pragma once
#include <QTemporaryDir>

// Headless platform and a private home for one test binary: XDG_*_HOME and
// HOME point into a temporary folder, so no test touches the user's files,
// and each test has a temporary folder (TMPDIR) of its own in it, removed
// when the test ends. Call before the application object is made.
bool prepareTestEnvironment(QTemporaryDir& home);
// After the application object exists: resources come from the build tree,
// and dialogs are scripted.
void finishTestEnvironment();
// The same for a binary without the widget toolkit (no dialogs to script).
void finishCoreTestEnvironment();
