#pragma once
#include <QByteArray>
#include <QString>

// The settings file and the older simulator files hold Windows-1252 text.
namespace Windows1252 {
// A character that Windows-1252 cannot hold becomes "?".
QByteArray encode(const QString& text);
// The five bytes that Windows-1252 leaves undefined keep their Latin-1 meaning.
QString decode(const QByteArray& bytes);
}  // namespace Windows1252
