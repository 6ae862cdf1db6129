#pragma once
#include <QCoreApplication>
#include <QString>

// A user-visible text of a module or window, named by a constant: looked up
// in the user's language under the module's or window's name and the
// constant's name (Qt's translations: context, default text, the constant's
// name as disambiguation), falling back to the default text. Asked anew at
// each use, so a change of language shows at once.
struct NamedText {
  const char* context;
  const char* name;
  const char* defaultText;  // UTF-8

  QString text() const { return QCoreApplication::translate(context, defaultText, name); }
  // "UpdateWindow.kCancel": the key under which translators find it.
  QString key() const { return QString::fromLatin1(context) + u'.' + QString::fromLatin1(name); }
};
