#pragma once
#include <QAbstractButton>
#include <QPixmap>
#include <QPoint>
#include <functional>

// A push button that shows a picture and a caption, drawn by itself. An owner
// that claims a press (MouseDown answers true) is told of the drag and of the
// end of that press (MouseUp) instead of getting Action; a press nobody
// claims is an ordinary click that raises Action when released over the
// button.
//
// A claimed press always ends exactly once with MouseUp: at the release,
// when the button is disabled or hidden while held (Qt then delivers no
// release to it), or when the owner calls EndPress because the mouse button
// is found up. So a repeat an owner runs while the press lasts cannot run on.
//
// The settings are plain fields: owners set them once, as they lay out.
class PictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  // Placement codes of the picture (IconAlign) and the caption (CaptionAlign).
  enum Align { kAlignLeft = 0, kAlignRight = 1, kAlignCentre = 2 };
  // Where the caption goes (CaptionPlacement): over the picture, or under it.
  enum Placement { kCaptionOverIcon = 0, kCaptionBelowIcon = 1 };
  // The frame drawn (MacButtonType): none until pressed, or a bevelled
  // push-button frame.
  enum Frame { kFramePlain = 0, kFrameBevel = 3 };

  explicit PictureButton(QWidget* parent = nullptr);

  // The picture; a null picture draws none.
  QPixmap Icon;
  int IconAlign = kAlignCentre;
  int IconDeltaX = 0;
  int IconDeltaY = 0;
  int CaptionAlign = kAlignCentre;
  int CaptionPlacement = kCaptionOverIcon;
  int CaptionDeltaX = 0;
  int CaptionDeltaY = 0;
  int MacButtonType = kFramePlain;
  // 0: a push button, which has no on state of its own.
  int ButtonType = 0;
  // A transparent button draws no face of its own until it is pressed (a
  // bevel button keeps its outline).
  bool Transparent = true;
  void SetAcceptFocus(bool accept);

  // Answers a press at (x, y) in the button; true claims it.
  std::function<bool(int x, int y)> MouseDown;
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int x, int y)> MouseUp;

  // True from a claimed press until its MouseUp.
  bool PressClaimed() const { return pressClaimed; }
  // Whether the last claimed press ended as a release (of the mouse button,
  // or through EndPress) rather than by the button being disabled or hidden.
  // A MouseUp handler reads it to tell a completed press from a dropped one.
  bool PressEndedByRelease() const { return pressEndedByRelease; }
  // Ends a claimed press as its release would; nothing when none is held.
  void EndPress() { finishPress(true); }

  QSize sizeHint() const override;

 signals:
  void Action();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void finishPress(bool released);
  QRect pictureRect(const QRect& area, const QSize& size) const;

  bool pressClaimed = false;
  bool pressEndedByRelease = true;
  QPoint lastPosition;
};
