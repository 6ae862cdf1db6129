#pragma once
#include <QString>

class QWidget;

// The user's preferences of one program: text keys to text values, loaded from
// one text file in the preferences folder on first use and rewritten whole
// after every change. Failures go to the system log only; callers never see one.
//
// File layout: line 1 the program's long version text (skipped on reading),
// then for each entry its key on one line and its value on the next.
namespace PrefManager {

// Names the file (no extension) inside Paths::preferencesFolder(). Must run
// before any other call; naming a file also forgets entries loaded from another.
void InitPrefs(const QString& fileName);
// The text written as the file's first line; the application sets it at start-up.
void SetLongVersion(const QString& versionText);
QString LongVersion();

// The stored text, or "null" when the key is absent.
QString GetPref(const QString& key);
// "true"/"false" (letter case ignored) as a boolean; the default when absent
// or not a boolean.
bool GetPrefBool(const QString& key, bool defaultValue);
// A decimal text as an integer; the default when absent or not a number.
qint64 GetPrefInteger(const QString& key, qint64 defaultValue);
void SetPref(const QString& key, const QString& value);
void SetPrefBool(const QString& key, bool value);
void SetPrefInt(const QString& key, qint64 value);

// Saves the window's outer frame under name + "-win-top", "-win-left", with
// withSize "-win-width" and "-win-height", and "-win-screen". An empty name
// means the window's title. Returns true.
bool SetWindowPosition(QWidget* window, bool withSize, const QString& name = QString());
// Restores a saved frame and fits it into the screen that then holds the window
// best. False, leaving the window alone, when nothing usable is saved.
bool GetWindowPosition(QWidget* window, bool withSize, const QString& name = QString());

// The file itself; the operations above call these.
bool ReadPrefFile();
bool WritePrefFile();

}  // namespace PrefManager
