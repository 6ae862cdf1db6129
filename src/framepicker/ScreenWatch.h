#pragma once
#include <QVector>

#include "platform/Screens.h"

class QScreen;

// The screens as the 25 ms poll sees them: read once and kept until a screen
// comes, goes or changes its geometry, so an idle tick asks the system for
// nothing and allocates nothing.
namespace ScreenWatch {
// The screens in the program's order, screen 0 the main one (as Screens::list()).
const QVector<Screens::Screen>& List();
// The toolkit's screen behind index n, for placing a window on it; nullptr
// when there is none or a test's screens stand in.
QScreen* QtScreen(qint64 n);
// Reads the screens afresh at the next use (tests, after changing their set).
void Forget();
}  // namespace ScreenWatch
