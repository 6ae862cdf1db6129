#pragma once
#include <QtGlobal>

// The arithmetic of the crop frame, free of windows so that tables of cases
// can drive it: the hit test of a press and the drag step of the poll.
namespace FrameGeometry {

// Handle codes: which part of the frame a press took.
enum Handle : qint64 {
  kNoHandle = 0,
  kTopLeft = 1,
  kTop = 2,
  kTopRight = 3,
  kLeft = 4,
  kRight = 5,
  kBottomLeft = 6,
  kBottom = 7,
  kBottomRight = 8,
  kMove = 9,
};

// Aspect codes of the selection.
inline constexpr qint64 kAspect4x3 = 0;
inline constexpr qint64 kAspectManual = 1;
inline constexpr qint64 kAspect16x9 = 2;

inline constexpr qint64 kMinimumWidth = 100;
// The minimum height that goes with the aspect (with the minimum width in 4:3 and 16:9).
qint64 MinimumHeight(qint64 aspect);

struct Edges {
  qint64 left = 0;
  qint64 right = 0;
  qint64 top = 0;
  qint64 bottom = 0;
  bool operator==(const Edges&) const = default;
};

// The handle code (1 to 9, never 0) of a press at (x, y) on the frame.
qint64 HitTest(const Edges& frame, qint64 aspect, qint64 x, qint64 y);

// What the press left for the drag: every tick works from it.
struct Press {
  Edges previous;  // the edges at the press
  qint64 clickX = 0;
  qint64 clickY = 0;
};

struct DragContext {
  qint64 handle = kNoHandle;
  qint64 aspect = -1;
  bool shiftAtLastEvent = false;  // corners in Manual keep their proportions
  bool shiftNow = false;          // a move holds one axis
  qint64 screenWidth = 0;         // the overlay's, which is the output screen's
  qint64 screenHeight = 0;
};

// The axes a move may shift; both true at every press.
struct MoveAxes {
  bool x = true;
  bool y = true;
};

// One tick of a drag: sets the edges for the pointer at (x, y) from the
// press state; a move with Shift down may put the press position back into
// x or y. A handle outside 1 to 9 changes nothing.
void DragStep(Edges& edges, MoveAxes& axes, qint64& x, qint64& y, const Press& press, const DragContext& context);

}  // namespace FrameGeometry
