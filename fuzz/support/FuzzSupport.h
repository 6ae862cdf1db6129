#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

class QApplication;
class ScriptedDialogs;

// What every fuzz target shares. Before the first input (LLVMFuzzerInitialize,
// defined here) the process gets: the offscreen platform and a QApplication;
// a private home (XDG_*_HOME and HOME in KORVEL_FUZZ_HOME, else a temporary
// folder), so targets that read or write the user's files touch no real ones;
// the source tree's resources; scripted dialogs (a box gets its default
// answer, a file dialog is cancelled); the bundled menu-name table; and a log
// that is formatted in full but printed only when KORVEL_FUZZ_LOG is set.
namespace fuzz {

// The private home folder.
QString homeFolder();
// A folder for the files targets hand to file readers.
QString workFolder();
// Writes the input whole to fileName in the work folder (truncating what was
// there) and returns the file's path.
QString writeInput(const QString& fileName, const uint8_t* data, size_t size);
inline QByteArray bytes(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
// The dialogs in use; a target queues the answers its input needs.
ScriptedDialogs& dialogs();
// Ends an input: deletes the objects it left to deleteLater (panels, windows)
// and forgets its dialogs, so nothing piles up from one input to the next.
void settle();

}  // namespace fuzz

// Makes the process's application object before the first input: a plain
// QApplication unless the target defines its own form of this function.
QApplication* KorvelFuzzMakeApplication(int& argc, char** argv);
