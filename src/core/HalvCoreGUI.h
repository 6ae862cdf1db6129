#pragma once
#include <QtGlobal>

class QAction;
class QCoreApplication;
class QString;
class QToolBar;

// Window-system helpers shared by both programs: toolbar buttons by name, the
// front-most state, and the screens.
namespace HalvCoreGUI {

// The smallest box that holds every screen and the desktop origin.
struct ScreenLayout {
  qint64 totalWidth = 0;
  qint64 totalHeight = 0;
  qint64 offsetX = 0;  // how far the box reaches left of the origin
  qint64 offsetY = 0;  // how far the box reaches above the origin
};

// Set by the activation events of the application and the main window, cleared
// when the application is deactivated.
inline bool AppIsActive = false;

// The first action of the toolbar whose objectName equals name, letter case
// ignored; nullptr when none. Throws NilObjectException for no toolbar and
// TypeMismatchException when the match is a separator or an embedded widget.
QAction* GetToolButton(const QToolBar* toolbar, const QString& name);
// True while this application is the active, front-most one. Throws
// NilObjectException for no application object.
bool FrontmostZTR(const QCoreApplication* app);
ScreenLayout GetScreenLayout();
// Index of the first screen whose rectangle holds (x, y), edges included; -1
// when none. useAvailable picks each screen's usable area instead of the whole.
qint64 WhatScreen(qint64 x, qint64 y, bool useAvailable);

}  // namespace HalvCoreGUI
