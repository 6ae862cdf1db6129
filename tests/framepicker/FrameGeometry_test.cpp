/*
 * Checks the arithmetic of the selection frame through tables of cases. HitTest turns a press
 * position into a handle for the current aspect; DragStep takes a handle, the frame and pointer as
 * they were at the press and the pointer now, and rewrites the edges in place. It also rewrites
 * the pointer and the MoveAxes, which must be carried from one step to the next for the Shift lock
 * to hold. Edges are listed left, right, top, bottom.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framepicker/FrameGeometry.h"

using namespace FrameGeometry;

namespace {
struct HitCase {
  Edges frame;
  qint64 aspect;
  qint64 x, y;
  qint64 expected;
};

TEST(FrameHitTest, PressPositionsGiveTheirHandle) {
  const Edges f{100, 500, 100, 400};
  // A corner reaches 3 pixels into the frame and also answers far outside it: with left and top at
  // 100, 103 hits and 104 does not, yet 0,0 does. Edge handles exist in Manual only. The centre
  // column there takes less than 10 pixels either side of the middle, so a middle of 300 gives 291
  // to 309.
  const HitCase cases[] = {
      {f, kAspect4x3, 103, 103, kTopLeft},
      {f, kAspect4x3, 104, 103, kMove},
      {f, kAspect4x3, 0, 0, kTopLeft},
      {f, kAspect4x3, 1000, 1000, kBottomRight},
      {f, kAspect4x3, 497, 50, kTopRight},
      {f, kAspect4x3, 50, 397, kBottomLeft},
      {f, kAspect4x3, 300, 50, kMove},
      {f, kAspect16x9, 300, 50, kMove},
      {f, kAspectManual, 300, 50, kTop},
      // In Manual the centre column is tested first and spans the whole height.
      {f, kAspectManual, 300, 250, kBottom},
      {f, kAspectManual, 150, 250, kLeft},
      {f, kAspectManual, 550, 250, kRight},
      {f, kAspectManual, 300, 450, kBottom},
      {f, kAspectManual, 289, 50, kMove},
      {f, kAspectManual, 290, 50, kMove},
      {f, kAspectManual, 291, 50, kTop},
      {f, kAspectManual, 309, 50, kTop},
      {f, kAspectManual, 310, 50, kMove},
      // An odd width puts the centre on a half pixel: the column is 41 to 60.
      {{0, 101, 100, 400}, kAspectManual, 40, 50, kMove},
      {{0, 101, 100, 400}, kAspectManual, 41, 50, kTop},
      {{0, 101, 100, 400}, kAspectManual, 60, 50, kTop},
      {{0, 101, 100, 400}, kAspectManual, 61, 50, kMove},
      // A frame narrower than 8 pixels: the first corner in the order 1, 3, 6, 8 wins.
      {{100, 104, 100, 104}, kAspect4x3, 102, 102, kTopLeft},
      {{100, 104, 100, 200}, kAspect4x3, 102, 198, kBottomLeft},
      // Before the device's first status (aspect -1) there are corners and the move only.
      {f, -1, 300, 50, kMove},
      // Edges from the web endpoint may be anything; the test still answers.
      {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 0, 0}, kAspectManual, 5, 5, kBottom},
  };
  for (const HitCase& c : cases)
    EXPECT_EQ(HitTest(c.frame, c.aspect, c.x, c.y), c.expected)
        << "frame " << c.frame.left << "," << c.frame.right << "," << c.frame.top << "," << c.frame.bottom << " aspect "
        << c.aspect << " at " << c.x << "," << c.y;
}

struct DragCase {
  const char* what;
  Edges frame;
  qint64 aspect;
  qint64 handle;
  qint64 pressX, pressY;
  qint64 x, y;
  bool shift;
  Edges expected;
  // In a Shift move the held axis goes back to its press coordinate, so 560,520 returns as
  // 560,500. No row hands in a negative pointer, which leaves -1 free to mean unchanged.
  qint64 outX = -1, outY = -1;  // -1: as handed in
};

// In Manual a dragged edge stops 100 pixels from the opposite one: top pulled to 700 ends at 300
// under a bottom of 400. A move keeps the size and stops at the screen: 1600 to the right would
// give 1700 to 2100, so the frame ends at 1520 to 1920.
TEST(FrameDragStep, OneTickFromThePressState) {
  const Edges f{100, 500, 100, 400};
  // With a fixed aspect the height follows from the width, and the fraction of the resulting edge
  // is dropped: left 150 gives width 350, height 262.5 and top 137.5, stored as 137. Shift in
  // Manual takes the ratio from the press frame: 400 by 300 at width 300 gives height 225, top
  // 175.
  const DragCase cases[] = {
      {"4:3 top-left", f, kAspect4x3, kTopLeft, 100, 100, 150, 50, false, {150, 500, 137, 400}},
      {"16:9 bottom-right", {0, 1600, 0, 900}, kAspect16x9, kBottomRight, 1600, 900, 1000, 500, false, {0, 1000, 0, 562}},
      {"4:3 bottom-right below the minimum", {0, 300, 0, 225}, kAspect4x3, kBottomRight, 300, 225, 80, 60, false,
       {0, 100, 0, 75}},
      {"16:9 bottom-right below the minimum", {0, 300, 0, 168}, kAspect16x9, kBottomRight, 300, 168, 50, 20, false,
       {0, 100, 0, 56}},
      {"4:3 top-left below the minimum width", {100, 500, 100, 400}, kAspect4x3, kTopLeft, 100, 100, 420, 100, false,
       {400, 500, 340, 400}},
      {"16:9 top-left across the right edge", {100, 500, 100, 400}, kAspect16x9, kTopLeft, 100, 100, 600, 100, false,
       {400, 500, 456, 400}},
      {"Manual with Shift keeps the proportions", f, kAspectManual, kTopLeft, 100, 100, 200, 130, true,
       {200, 500, 175, 400}},
      {"Manual without Shift follows the pointer", f, kAspectManual, kTopLeft, 100, 100, 200, 130, false,
       {200, 500, 130, 400}},
      {"Shift does nothing in 4:3", f, kAspect4x3, kTopLeft, 100, 100, 150, 50, true, {150, 500, 137, 400}},
      {"Manual bottom-left floor", f, kAspectManual, kBottomLeft, 100, 400, 100, 50, false, {100, 500, 100, 200}},
      {"4:3 bottom-left has no floor", {100, 500, 100, 400}, kAspect4x3, kBottomLeft, 100, 400, 450, 400, false,
       {400, 500, 100, 137}},
      {"top-right below the minimum width", f, kAspectManual, kTopRight, 500, 100, 150, 100, false,
       {100, 200, 100, 400}},
      {"Manual top edge past the bottom", f, kAspectManual, kTop, 300, 100, 300, 700, false, {100, 500, 300, 400}},
      {"Manual left edge", f, kAspectManual, kLeft, 100, 250, 50, 999, false, {50, 500, 100, 400}},
      {"Manual right edge below the minimum", f, kAspectManual, kRight, 500, 250, 120, 250, false,
       {100, 200, 100, 400}},
      {"Manual bottom edge", f, kAspectManual, kBottom, 300, 400, 300, 450, false, {100, 500, 100, 450}},
      {"Exactly the minimum width is kept", f, kAspectManual, kRight, 500, 250, 200, 250, false, {100, 200, 100, 400}},
      {"Exactly the minimum height is kept", f, kAspectManual, kBottom, 300, 400, 300, 200, false,
       {100, 500, 100, 200}},
      {"An edge handle in 4:3 changes nothing", f, kAspect4x3, kTop, 300, 100, 300, 50, false, f},
      {"An edge handle in 16:9 changes nothing", f, kAspect16x9, kRight, 500, 250, 600, 250, false, f},
      {"Move to the left stops at the screen", f, kAspect4x3, kMove, 300, 250, 100, 250, false, {0, 400, 100, 400}},
      {"Move down stops at the screen", {100, 500, 700, 1000}, kAspect4x3, kMove, 300, 800, 300, 1000, false,
       {100, 500, 780, 1080}},
      {"Move past the right edge", f, kAspect4x3, kMove, 300, 250, 1900, 250, false, {1520, 1920, 100, 400}},
      {"Move past the top", f, kAspect4x3, kMove, 300, 250, 300, 0, false, {100, 500, 0, 300}},
      {"Move with Shift, horizontal further", f, kAspect4x3, kMove, 500, 500, 560, 520, true, {160, 560, 100, 400},
       560, 500},
      {"Move with Shift, equal offsets", f, kAspect4x3, kMove, 500, 500, 530, 530, true, {130, 530, 130, 430}},
      {"No handle", f, kAspect4x3, kNoHandle, 300, 250, 900, 900, false, f},
      {"Handle out of range", f, kAspect4x3, 10, 300, 250, 900, 900, false, f},
  };
  for (const DragCase& c : cases) {
    Edges edges = c.frame;
    // Fresh axes are both free, so the Shift row with equal offsets moves by 30 in both
    // directions.
    MoveAxes axes;
    qint64 x = c.x, y = c.y;
    const Press press{c.frame, c.pressX, c.pressY};
    // The row's Shift state fills both Shift fields; the last two values are the screen size that
    // bounds a move.
    const DragContext context{c.handle, c.aspect, c.shift, c.shift, 1920, 1080};
    DragStep(edges, axes, x, y, press, context);
    EXPECT_EQ(edges, c.expected) << c.what << ": got " << edges.left << "," << edges.right << "," << edges.top << ","
                                 << edges.bottom;
    EXPECT_EQ(x, c.outX < 0 ? c.x : c.outX) << c.what;
    EXPECT_EQ(y, c.outY < 0 ? c.y : c.outY) << c.what;
  }
}

// The edges and axes carry over between the three steps, but each step is measured from the press
// at 500,500 and not from the previous result.
TEST(FrameDragStep, ShiftLocksTheAxisUntilReleased) {
  const Edges f{100, 500, 100, 400};
  const Press press{f, 500, 500};
  const DragContext shifted{kMove, kAspect4x3, true, true, 1920, 1080};
  Edges edges = f;
  MoveAxes axes;

  qint64 x = 560, y = 520;
  // The offsets are 60 across and 20 down; the larger one wins, so the vertical axis is switched
  // off.
  DragStep(edges, axes, x, y, press, shifted);
  EXPECT_EQ(edges, (Edges{160, 560, 100, 400}));
  EXPECT_TRUE(axes.x);
  EXPECT_FALSE(axes.y);

  // Further along the locked axis: the free axis goes back to the press.
  x = 510, y = 560;
  // Now 10 across and 60 down: x is put back to 500, and the vertical axis is still off from the
  // step before, so the frame returns to its press position.
  DragStep(edges, axes, x, y, press, shifted);
  EXPECT_EQ(edges, (Edges{100, 500, 100, 400}));
  EXPECT_EQ(x, 500);
  EXPECT_EQ(y, 560);
  EXPECT_FALSE(axes.y);

  // Shift up: both axes free again.
  DragContext plain = shifted;
  // The other Shift field stays true, which shows that clearing shiftNow alone frees the axes.
  plain.shiftNow = false;
  x = 510, y = 560;
  DragStep(edges, axes, x, y, press, plain);
  EXPECT_TRUE(axes.x && axes.y);
  EXPECT_EQ(edges, (Edges{110, 510, 160, 460}));
}

// Keeping the proportions would divide the height of 300 by a width of 0, so even with Shift held
// the corner goes to the pointer.
TEST(FrameDragStep, ManualShiftOnAFrameOfNoWidthFollowsThePointer) {
  const Edges f{200, 200, 100, 400};
  Edges edges = f;
  MoveAxes axes;
  qint64 x = 100, y = 150;
  DragStep(edges, axes, x, y, {f, 200, 100}, {kTopLeft, kAspectManual, true, true, 1920, 1080});
  EXPECT_EQ(edges, (Edges{100, 200, 150, 400}));
}

}  // namespace
