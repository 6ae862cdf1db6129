#pragma once
#include <QColor>
#include <QPointer>
#include <QToolBar>
#include <functional>

#include "SecondaryWindow.h"

class PictureButton;
class QAction;
class QCheckBox;
class QColorDialog;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

// The Settings window's toolbar: one toggle button per page, found by name.
class PreferenceToolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit PreferenceToolbar(QWidget* parent = nullptr);

  QAction* GeneralPrefsTB = nullptr;
  QAction* ScreenSelectionPrefsTB = nullptr;
};

// The swatch inside the frame-colour button: the colour with a bevelled
// one-point border.
class ColorIndicatorRect : public QWidget {
  Q_OBJECT
 public:
  explicit ColorIndicatorRect(QWidget* parent = nullptr);
  QColor FillColor() const { return fill; }
  void SetFillColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill = Qt::black;
};

// Korvel Control's program-wide settings on two pages: General (sort order
// of the device list, loading the simulated devices at start-up, clearing
// the menu cache) and Selection (the screen Framepicker shows its frame on,
// and the frame colour). Each change is stored at once. Made on first use,
// kept in App::prefWin, only hidden when closed.
class PreferenceWindow : public SecondaryWindow {
  Q_OBJECT
 public:
  static constexpr int kPageWidth = 520;
  static constexpr int kPageHeight = 417;
  static constexpr int kGeneralPage = 0;
  static constexpr int kSelectionPage = 1;
  static constexpr int kScreenRefreshMs = 500;

  PreferenceWindow();

  PreferenceToolbar* myPreferenceToolbar = nullptr;
  QStackedWidget* PrefPagePanel = nullptr;
  QLabel* StaticText1 = nullptr;
  QCheckBox* SimOnOpen = nullptr;
  // Where the screen chooser panel goes on the Selection page (see PlaceScreenChooser).
  QWidget* ScreenChooserArea = nullptr;
  QLabel* StaticText3 = nullptr;
  QLabel* SelectionScreenLabel = nullptr;
  PictureButton* ChangeColorButton = nullptr;
  ColorIndicatorRect* ColorIndicator = nullptr;
  QPushButton* ClearMenuCache = nullptr;
  QComboBox* KVListSortSelect = nullptr;
  QLabel* ClearMenuCacheLabel = nullptr;
  QTimer* DisplaySelectionUpdateTimer = nullptr;
  // The colour panel, made on the first click of the colour button.
  QPointer<QColorDialog> ColorPicker1;

  // The screen chooser panel placed on the Selection page: it fills
  // ScreenChooserArea (480 x 320 at 20, 43). While the window shows, every
  // half second `update` runs (it rereads the screens and the chosen one) and
  // the panel is redrawn. A second call replaces the first panel.
  void PlaceScreenChooser(QWidget* chooser, std::function<void()> update);
  QWidget* myDisplaySelectorControl() const { return displaySelector; }

  // Brings the page of a page-button name ("GeneralPrefsTB",
  // "ScreenSelectionPrefsTB", letter case ignored) to the front and pushes
  // that button; any other name changes nothing.
  void ShowPrefSection(const QString& name);

  // The stored form of a frame colour 0xTTRRGGBB: "&h" and eight hex digits.
  static QString ColorText(quint32 color);

  void myPreferenceToolbar_Action(QToolBar* toolbar, QAction* item);
  void SimOnOpen_Action();
  void ChangeColorButton_Action();
  void ClearMenuCache_Action();
  void KVListSortSelect_Change();
  void DisplaySelectionUpdateTimer_Action();
  void ColorPicker1_ColorSelected(const QColor& color);

 protected:
  bool Event_CancelClose(bool appQuitting) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void SimOnOpen_Open();
  void KVListSortSelect_Open();
  void Event_Open();
  bool _CloseWindow_Action();

  QPointer<QWidget> displaySelector;
  std::function<void()> displaySelectorUpdate;
};
