#pragma once
#include <QMap>

#include "PictureButton.h"
#include "PressRepeat.h"
#include "device/interface/KVControlContainer.h"

class QGroupBox;

// A direction pad: four direction arrows that send a stream of moves while
// held and a stop when let go, four limit arrows and a Default button that
// send one block each. Every block carries the button's code in the value's
// high byte, a repeat count in its low byte, and the pad's mode 8. The pad
// shows only the control's name and follows its enabled state.
class ControlAction2D : public KVControlContainer {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 164;
  static constexpr int kDesignHeight = 151;

  // Button codes.
  static constexpr int kCodeRight = 1;
  static constexpr int kCodeLeft = 2;
  static constexpr int kCodeDown = 4;
  static constexpr int kCodeUp = 8;
  static constexpr int kCodeLimitRight = 16;
  static constexpr int kCodeLimitLeft = 17;
  static constexpr int kCodeLimitDown = 18;
  static constexpr int kCodeLimitUp = 19;
  static constexpr int kCodeDefault = 20;

  // The first repeat comes this long after the press, the next ones faster;
  // the count a repeat carries stops growing at kMaxRepeatCount.
  static constexpr int kFirstRepeatMs = 500;
  static constexpr int kRepeatMs = 100;
  static constexpr qint64 kMaxRepeatCount = 15;

  // The buttons of the three groups, told apart by their index, which is
  // their button code.
  class IndexedButton : public PictureButton {
   public:
    IndexedButton(int index, QWidget* parent) : PictureButton(parent), index(index) {}
    const int index;
  };
  class Action2DButton : public IndexedButton {
   public:
    using IndexedButton::IndexedButton;
  };
  class ExtraAction2DButton : public IndexedButton {
   public:
    using IndexedButton::IndexedButton;
  };
  class DefaultButton : public IndexedButton {
   public:
    using IndexedButton::IndexedButton;
  };

  ControlAction2D();
  ~ControlAction2D() override;

  void UpdateDisplay() override;
  // The open event: caption from the control, timer off, then a refresh.
  void Open() override;

  QGroupBox* ControlBox() const { return mControlBox; }
  // The buttons by code; null for a code of another group.
  Action2DButton* Action2D(int code) const { return mAction2D.value(code); }
  ExtraAction2DButton* ExtraAction2D(int code) const { return mExtraAction2D.value(code); }
  DefaultButton* Default() const { return mDefault; }
  // The repeat of a held direction arrow. A tick that finds the press over
  // (the mouse button up with no release seen) ends it through the arrow's
  // release, so the stop block goes out as for any release.
  PressRepeat& IncrementTimer() { return mIncrementTimer; }

  bool Action2D_MouseDown(IndexedButton* button, int x, int y);
  void Action2D_Action(IndexedButton* button);
  void Action2D_MouseUp(IndexedButton* button, int x, int y);
  void Action2D_MouseDrag(IndexedButton* button, int x, int y);
  bool ExtraAction2D_MouseDown(IndexedButton* button, int x, int y);
  void ExtraAction2D_Action(IndexedButton* button);
  void ExtraAction2D_MouseUp(IndexedButton* button, int x, int y);
  void ExtraAction2D_MouseDrag(IndexedButton* button, int x, int y);
  void Default_Action(IndexedButton* button);
  void IncrementTimer_Action();

  // Code of the arrow pressed last.
  qint64 activeButton = 0;
  // Repeat ticks since the last direction-arrow press.
  qint64 mouseDownCounter = 0;

 private:
  void repaintBox();
  // [26][control number][code][count][8] on the owner's queue.
  void queueMove(qint64 code, qint64 count);

  QGroupBox* mControlBox = nullptr;
  QMap<int, Action2DButton*> mAction2D;
  QMap<int, ExtraAction2DButton*> mExtraAction2D;
  DefaultButton* mDefault = nullptr;
  PressRepeat mIncrementTimer;
};
