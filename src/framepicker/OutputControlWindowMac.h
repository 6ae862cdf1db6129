#pragma once
#include <QColor>
#include <QPushButton>
#include <array>
#include <memory>

#include "OutputControlWindow.h"

class MsTimer;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class OutputControlWindowMac;

// A register button: its press and release go to the window's handlers,
// which decide between a recall (a click) and a store (a hold); it never
// takes the keyboard focus.
class PresetButton : public QPushButton {
  Q_OBJECT
 public:
  PresetButton(int index, const QString& caption, OutputControlWindowMac* window);
  const int index;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  OutputControlWindowMac* const window;
};

// The bar under a register button that shows whether the register holds a region.
class PresetIndicator : public QWidget {
  Q_OBJECT
 public:
  static constexpr QRgb kUnlit = 0xE5E5E5;
  static constexpr QRgb kLit = 0x009900;
  static constexpr QRgb kBorder = 0x878787;

  explicit PresetIndicator(QWidget* parent);
  void setFillColor(QRgb color);
  QRgb fillColor() const { return fill; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRgb fill = kUnlit;
};

// Framepicker's control window: aspect, full screen, the eight memory
// registers (a click recalls, a hold of a second stores), Ignore Clicks and
// Korvel Control's preferences. It keeps no selection state of its own: it
// shows the application's aspect and register mask, and every command leaves
// through the link.
class OutputControlWindowMac : public OutputControlWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 724;
  static constexpr int kHeight = 62;
  static constexpr int kRegisters = 8;
  static constexpr int kRegSetPeriodMs = 1000;
  // Where the window opens with no saved frame: this far in from the bottom
  // right corner of the main screen.
  static constexpr int kDefaultInset = 100;
  static constexpr double kLockedAlpha = 0.3;

  explicit OutputControlWindowMac(QWidget* parent = nullptr);
  ~OutputControlWindowMac() override;

  void UpdateControls() override;

  // The handlers of the controls (index: the control's index in its array).
  void AspectButton_Action(int index);
  void FullScreenButton_Action();
  bool PresetButton_MouseDown(int index);
  bool PresetButton_MouseUp(int index);
  void RegSetTimer_Action();
  void LockControl_Action();
  void OptionsButton_Action();

  // The controls, reached by name (and index) as the handlers and tests do.
  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  QGroupBox* AspectGroup = nullptr;
  std::array<QRadioButton*, 3> AspectButton{};
  QPushButton* FullScreenButton = nullptr;
  std::array<PresetButton*, kRegisters> presetButtons{};
  std::array<PresetIndicator*, kRegisters> presetIndicators{};
  QCheckBox* LockControl = nullptr;
  QLabel* bvLabel = nullptr;
  QPushButton* OptionsButton = nullptr;

  // RegSetTimer's mode: off, or single-shot while a register button is held.
  bool regSetArmed() const { return regSetSingle; }

 protected:
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildControls();
  void Event_Open();
  void clearFocus();

  std::unique_ptr<MsTimer> RegSetTimer;
  bool regSetSingle = false;
  QButtonGroup* aspectButtons = nullptr;
};
