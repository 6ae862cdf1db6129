#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

class QIODevice;

// The program's own helpers that every part uses: levelled log lines with a
// memory of the most recent ones, and small value and folder helpers.
namespace HalvCore {

// ---- Logging ------------------------------------------------------------

// The program's display name; start-up sets it once ("Korvel Control";
// Framepicker leaves it empty).
inline QString programName;
// The threshold: a line passes when its level is at least this. Start-up sets
// it to 3 in a final-stage build and to 1 otherwise; until then every line passes.
inline qint64 logLevel = 0;

// The most recent lines that passed, oldest first; the crash report includes them.
inline constexpr int kRecentLogLines = 51;

// Writes "DBUG: ", "INFO: ", "WARN: ", "_ERR: " or "CRIT: " (levels 0 to 4;
// any other level no prefix) followed by the message to the system log and
// keeps it among the recent lines, when level >= logLevel. Never fails.
void Log(qint64 level, const QString& message);
// Appends a finished line to the recent lines, keeping at most 51.
void writeRecentLog(const QString& line);
// Every recent line, oldest first, each preceded by a carriage return.
QString readRecentLog();
// The recent lines themselves, oldest first. Reading them allocates nothing,
// which a crash handler relies on.
const QStringList& recentLogLines();
// Forgets the recent lines (a new run starts empty; tests need the same).
void clearRecentLog();

// ---- Value and file helpers --------------------------------------------

// True when bit `bit` (1 = least significant) of value is set.
bool BitCheck(qint64 value, qint64 bit);
// True exactly for "1" and " 1" (the older simulator file's flags).
bool BoolStr(const QString& text);
// Byte `index` of value's 16-bit two's complement form: 0 the high byte,
// 1 the low byte, any other index 0.
int WriteDouble(qint64 value, qint64 index);
// The smaller of value and limit: an upper bound only.
qint64 ConstrainTo(qint64 value, qint64 limit);
// The first characters of a text read from outside, with "…" when it was
// longer: a log line or a message never carries a read value whole.
QString Excerpt(const QString& text);
// The program's resource folder ("Resources" beside bin/).
QString GetAppResourceFolder();

// One run of a text cut for natural sorting: a digit run as its number, every
// other run as text.
using AlphaNumChunk = std::variant<double, QString>;
QList<AlphaNumChunk> AsAlphaNumChunks(const QString& text);

// Deletes a file, a link or a folder with everything in it. Symbolic links
// are removed as entries, never followed. An empty path, or a path naming
// nothing, does nothing; entries that cannot be deleted stay.
void deleteFolderItem(const QString& path);
// Deletes everything inside a folder, never following symbolic links; the
// folder itself stays. Throws NilObjectException for an empty path and
// TypeMismatchException when the path is not an existing folder (a link to a
// folder included), before deleting anything.
void DeleteFolderContents(const QString& folder);

// Writes bytes as the whole new content of a file, or changes nothing: the
// old file stays until the new content is complete on disk. Every file the
// program writes goes through here. False (with the reason in *error) when
// the file could not be written.
bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Reads from an open device until its end or until more than maxBytes have
// come (then maxBytes + 1 bytes, so the caller can tell a file over its cap).
// Memory grows with what is read: a small file costs a small buffer, not the cap.
QByteArray ReadAtMost(QIODevice& device, qint64 maxBytes);

}  // namespace HalvCore

namespace HalvCore {

// ---- Colours -------------------------------------------------------------

// A darker shade of a colour 0xTTRRGGBB: red, green and blue each divided by
// factor and truncated toward zero; the result is opaque (TT 00). Callers
// pass a factor of at least 1.
quint32 DarkenColor(quint32 color, double factor);

}  // namespace HalvCore
