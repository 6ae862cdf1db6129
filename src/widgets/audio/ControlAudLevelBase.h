#pragma once
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>
#include <optional>

#include "device/interface/KVControlContainer.h"
#include "widgets/ToggleButton.h"

class MyUpDown;
class NumberField;
class PictureButton;
class QGroupBox;
class QLabel;
class kvSlider;

// One channel toggle of an audio level widget. Its index is the channel's
// number (1 to N); the click handler tells the toggles apart by it.
class OutputBusAssign : public ToggleButton {
  Q_OBJECT
 public:
  explicit OutputBusAssign(qint64 index, QWidget* parent = nullptr);
  qint64 Index() const { return index; }

 private:
  qint64 index;
};

// An audio level: the level of control n on a vertical fader with a number
// field, step arrows and a Default button, and the output-bus assignment of
// that level, held as flags in control n+1, on channel, Tie and Invert
// toggles. Every change goes to the device at once; the widget keeps no value
// of its own and shows what the device reports for either control.
//
// The three layouts (8, 4 and 2 channel toggles) share all behaviour; they
// differ in their toggles and in the caption shown until the widget opens.
class ControlAudLevelBase : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 120;
  static constexpr int kDesignHeight = 230;
  // Set-control modes: a level is a plain value, a flag block names the one
  // assignment flag to switch.
  static constexpr qint64 kLevelMode = 0;
  static constexpr qint64 kFlagMode = 6;
  static constexpr int kTieWeight = 16;
  static constexpr int kInvertWeight = 32;
  static constexpr int kArrowRepeatMs = 100;
  // A block names its control in one byte.
  static constexpr qint64 kLastBlockControl = 255;

  // What a layout sets: the caption until the widget opens, and its channel
  // toggles with their captions, places and assignment flags.
  struct ChannelToggle {
    QString caption;
    QPoint position;
    int weight;
  };
  struct Layout {
    QString captionBeforeOpen;
    QSize toggleSize;
    QVector<ChannelToggle> channels;
  };

  ~ControlAudLevelBase() override;

  void UpdateDisplay() override;
  void Open() override;

  QGroupBox* ControlBox = nullptr;
  PictureButton* DefaultButton = nullptr;
  kvSlider* Slider = nullptr;
  NumberField* ValueField = nullptr;
  QLabel* UnitLabel = nullptr;
  ToggleButton* OutputTie = nullptr;
  QLabel* OutputBusAssignText = nullptr;
  MyUpDown* MyUpDownAdj = nullptr;
  ToggleButton* NewInvertButton = nullptr;

  // The channel toggle with that index (1 to ChannelCount()); nullptr for
  // any other index.
  ToggleButton* OutputBusAssign(qint64 index) const;
  int ChannelCount() const { return int(channels.size()); }
  // The assignment flag that channel toggle `index` stands for; 0 for an
  // index the widget has no toggle for.
  int ChannelWeight(qint64 index) const;

  // Where the scale marks beside the fader stand (y in the widget): the two
  // ends and the default; no default mark for an empty range.
  struct Marks {
    int top = 0;
    int bottom = 0;
    std::optional<int> defaultMark;
  };
  Marks MarkPositions() const;

 protected:
  explicit ControlAudLevelBase(const Layout& layout);

  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Event_Open();
  void Event_Paint();
  bool DefaultButton_MouseDown(int x, int y);
  void DefaultButton_Action();
  bool Slider_MouseDown(int x, int y);
  void Slider_ValueChanged();
  bool ValueField_KeyDown(const QString& key);
  void ValueField_LostFocus();
  bool ValueField_MouseDown(int x, int y);
  void OutputBusAssign_Action(::OutputBusAssign* toggle);
  void OutputTie_Action();
  void NewInvertButton_Action();
  void MyUpDownAdj_Open();
  void MyUpDownAdj_ValueChange(int direction);

  void Commit(bool byKey);
  void SendFlag(int weight);
  // Moves the fader for the program: such a move never goes to the device.
  void SetFader(qint64 value);
  // A press on the fader ended without a change of its value.
  void EndFaderPress();
  // The assignment flags as the device last reported them; 0 when the
  // device describes no assignment control.
  qint64 AssignmentValue();

  QVector<::OutputBusAssign*> channels;
  QVector<int> weights;
  bool reportedMissingAssignment = false;
  // The left button went down on the fader and has not come up yet.
  bool faderPressHeld = false;
};
