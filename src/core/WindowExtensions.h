#pragma once
#include <QtGlobal>

class QWidget;

// A top-level window's outer frame (content plus title bar) read and set as if
// it were the window's own position and size. The frame and the content share
// their left edge, width and bottom edge; only the top differs, by the title
// bar's height. Every function throws NilObjectException for no window.
namespace WindowExtensions {

qint64 TrueLeft(const QWidget* window);
qint64 TrueTop(const QWidget* window);
qint64 TrueWidth(const QWidget* window);
qint64 TrueHeight(const QWidget* window);
void SetTrueLeft(QWidget* window, qint64 left);
void SetTrueTop(QWidget* window, qint64 top);
void SetTrueWidth(QWidget* window, qint64 width);
void SetTrueHeight(QWidget* window, qint64 height);

// The screen the window is on: among the screens whose vertical span holds the
// content's top edge, the one it overlaps most horizontally (ties to the
// higher index); 0 when only one screen exists or none qualifies.
qint64 FindBestScreen(const QWidget* window);

}  // namespace WindowExtensions
