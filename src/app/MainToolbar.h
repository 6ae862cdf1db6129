#pragma once
#include <QToolBar>

class QAction;

// The main window's toolbar: the list rebuild, the selected device's settings
// save and load, the Framepicker switch and the device information. Items are
// actions named after their item; the two spaces are embedded spacer widgets.
class MainToolbar : public QToolBar {
  Q_OBJECT
 public:
  MainToolbar(QWidget* parent = nullptr);

  // One property per item, in their order on screen.
  QAction* RebuildList = nullptr;
  QAction* SpacerTB1 = nullptr;
  QAction* SaveSettings = nullptr;
  QAction* LoadSettings = nullptr;
  QAction* FlexSpaceToolItem1 = nullptr;
  QAction* ScreenSelectTB = nullptr;
  QAction* Info = nullptr;
};
