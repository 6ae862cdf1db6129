#pragma once
#include <QKeyEvent>
#include <QString>

// The key of a key press as the widgets' key handlers take it: one character,
// with the classic control codes for the keys that have no text of their own.
namespace KeyText {

inline constexpr char16_t kEnter = 3;
inline constexpr char16_t kReturn = 13;
inline constexpr char16_t kLeft = 28;
inline constexpr char16_t kRight = 29;
inline constexpr char16_t kUp = 30;
inline constexpr char16_t kDown = 31;

inline QString Of(const QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return: return QString(QChar(kReturn));
    case Qt::Key_Enter: return QString(QChar(kEnter));
    case Qt::Key_Left: return QString(QChar(kLeft));
    case Qt::Key_Right: return QString(QChar(kRight));
    case Qt::Key_Up: return QString(QChar(kUp));
    case Qt::Key_Down: return QString(QChar(kDown));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Delete: return QString(QChar(127));
    default: return event->text();
  }
}

inline bool IsCommit(const QString& key) {
  return key.size() == 1 && (key[0] == QChar(kReturn) || key[0] == QChar(kEnter));
}

inline bool IsArrow(const QString& key) {
  return key.size() == 1 && key[0].unicode() >= kLeft && key[0].unicode() <= kDown;
}

}  // namespace KeyText
