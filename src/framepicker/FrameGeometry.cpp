#include "FrameGeometry.h"

#include <cmath>
#include <limits>
#include <optional>

namespace FrameGeometry {
namespace {
constexpr qint64 kCornerZone = 4;       // pixels inside a corner that still take it
constexpr double kCentreZone = 10.0;    // half the width of the centre column and row
constexpr double kRatio4x3 = 0.75;
constexpr double kRatio16x9 = 0.5625;
constexpr qint64 kMinimumHeight4x3 = 75;
constexpr qint64 kMinimumHeight16x9 = 56;
constexpr qint64 kMinimumHeightOther = 100;

// Edges may come from the web endpoint as any 64-bit number; sums and
// differences stop at the ends of the range instead of wrapping.
qint64 add(qint64 a, qint64 b) {
  qint64 sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
qint64 sub(qint64 a, qint64 b) {
  qint64 difference;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}
// Toward zero, held within the 64-bit range (a cast of a double beyond it is undefined).
qint64 trunc(double value) {
  constexpr double kLimit = 9.2233720368547748e18;  // 2^63
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<qint64>::max();
  if (value <= -kLimit) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(value);
}

bool isCorner(qint64 handle) {
  return handle == kTopLeft || handle == kTopRight || handle == kBottomLeft || handle == kBottomRight;
}

// The height-to-width ratio that a corner holds, none when the corner's
// horizontal edge follows the pointer freely.
std::optional<double> cornerRatio(const Press& press, const DragContext& context) {
  if (context.aspect == kAspect4x3) return kRatio4x3;
  if (context.aspect == kAspect16x9) return kRatio16x9;
  if (context.aspect == kAspectManual && context.shiftAtLastEvent) {
    const qint64 width = sub(press.previous.right, press.previous.left);
    // A frame of no width has no proportions to keep; the edge then follows
    // the pointer as without Shift.
    if (width == 0) return std::nullopt;
    return double(sub(press.previous.bottom, press.previous.top)) / double(width);
  }
  return std::nullopt;
}

void dragCorner(Edges& e, qint64 handle, qint64 dx, qint64 dy, const Press& press, const DragContext& context) {
  const Edges& p = press.previous;
  const bool leftSide = handle == kTopLeft || handle == kBottomLeft;
  const bool topSide = handle == kTopLeft || handle == kTopRight;
  if (leftSide)
    e.left = add(p.left, dx);
  else
    e.right = add(p.right, dx);

  if (const std::optional<double> ratio = cornerRatio(press, context)) {
    const double width = double(sub(e.right, e.left));
    if (topSide)
      e.top = trunc(double(e.bottom) - width * *ratio);
    else
      e.bottom = trunc(width * *ratio + double(e.top));
  } else if (topSide) {
    e.top = add(p.top, dy);
  } else {
    e.bottom = add(p.bottom, dy);
  }

  if (leftSide) {
    if (e.right < add(e.left, kMinimumWidth)) e.left = sub(e.right, kMinimumWidth);
  } else if (sub(e.right, kMinimumWidth) < e.left) {
    e.right = add(e.left, kMinimumWidth);
  }

  // In 4:3 and 16:9 the height follows the width, which is already held;
  // only the bottom-right corner has a floor of its own there.
  const qint64 t = MinimumHeight(context.aspect);
  const bool manual = context.aspect == kAspectManual;
  if (topSide) {
    if (manual && e.bottom < add(e.top, t)) e.top = sub(e.bottom, t);
  } else if (handle == kBottomLeft) {
    if (manual && sub(e.bottom, t) < e.top) e.bottom = add(e.top, t);
  } else if (sub(e.bottom, t) < e.top) {
    e.bottom = add(e.top, t);
  }
}

void dragEdge(Edges& e, qint64 handle, qint64 dx, qint64 dy, const Press& press, const DragContext& context) {
  // The middle handles exist only in Manual.
  if (context.aspect != kAspectManual) return;
  const Edges& p = press.previous;
  const qint64 t = MinimumHeight(context.aspect);
  switch (handle) {
    case kTop:
      e.top = add(p.top, dy);
      if (e.bottom < add(e.top, t)) e.top = sub(e.bottom, t);
      break;
    case kLeft:
      e.left = add(p.left, dx);
      if (e.right < add(e.left, kMinimumWidth)) e.left = sub(e.right, kMinimumWidth);
      break;
    case kRight:
      e.right = add(p.right, dx);
      if (sub(e.right, kMinimumWidth) < e.left) e.right = add(e.left, kMinimumWidth);
      break;
    case kBottom:
      e.bottom = add(p.bottom, dy);
      if (sub(e.bottom, t) < e.top) e.bottom = add(e.top, t);
      break;
    default:
      break;
  }
}

void dragMove(Edges& e, MoveAxes& axes, qint64& x, qint64& y, const Press& press, const DragContext& context) {
  if (!context.shiftNow) {
    axes.x = true;
    axes.y = true;
  } else {
    // Shift holds the frame to the axis along which the pointer went further.
    const double ax = std::fabs(double(press.clickX) - double(x));
    const double ay = std::fabs(double(press.clickY) - double(y));
    if (ax > ay) {
      y = press.clickY;
      if (axes.x && axes.y) axes.y = false;
    } else if (ay > ax) {
      x = press.clickX;
      if (axes.x && axes.y) axes.x = false;
    }
  }
  const qint64 dx = sub(x, press.clickX);
  const qint64 dy = sub(y, press.clickY);
  const Edges& p = press.previous;
  if (axes.x) {
    e.left = add(p.left, dx);
    e.right = add(p.right, dx);
  }
  if (axes.y) {
    e.top = add(p.top, dy);
    e.bottom = add(p.bottom, dy);
  }
  // The frame stays on the screen with the size it had at the press.
  const qint64 height = sub(p.bottom, p.top);
  const qint64 width = sub(p.right, p.left);
  if (e.top < 0) {
    e.top = 0;
    e.bottom = height;
  }
  if (context.screenHeight < e.bottom) {
    e.top = sub(context.screenHeight, height);
    e.bottom = context.screenHeight;
  }
  if (e.left < 0) {
    e.left = 0;
    e.right = width;
  }
  if (context.screenWidth < e.right) {
    e.left = sub(context.screenWidth, width);
    e.right = context.screenWidth;
  }
}
}  // namespace

qint64 MinimumHeight(qint64 aspect) {
  switch (aspect) {
    case kAspect4x3: return kMinimumHeight4x3;
    case kAspect16x9: return kMinimumHeight16x9;
    default: return kMinimumHeightOther;
  }
}

qint64 HitTest(const Edges& f, qint64 aspect, qint64 x, qint64 y) {
  const bool left = x < add(f.left, kCornerZone);
  const bool right = x > sub(f.right, kCornerZone);
  const bool above = y < add(f.top, kCornerZone);
  const bool below = y > sub(f.bottom, kCornerZone);
  if (left && above) return kTopLeft;
  if (right && above) return kTopRight;
  if (left && below) return kBottomLeft;
  if (right && below) return kBottomRight;
  if (aspect == kAspectManual) {
    // The centre may lie on a half pixel.
    const double cx = double(f.left) + (double(f.right) - double(f.left)) / 2.0;
    if (cx - kCentreZone < double(x) && double(x) < cx + kCentreZone) return y < f.top ? kTop : kBottom;
    const double cy = double(f.top) + (double(f.bottom) - double(f.top)) / 2.0;
    if (cy - kCentreZone < double(y) && double(y) < cy + kCentreZone) return x < f.right ? kLeft : kRight;
  }
  return kMove;
}

void DragStep(Edges& edges, MoveAxes& axes, qint64& x, qint64& y, const Press& press, const DragContext& context) {
  const qint64 dx = sub(x, press.clickX);
  const qint64 dy = sub(y, press.clickY);
  if (isCorner(context.handle))
    dragCorner(edges, context.handle, dx, dy, press, context);
  else if (context.handle == kTop || context.handle == kLeft || context.handle == kRight || context.handle == kBottom)
    dragEdge(edges, context.handle, dx, dy, press, context);
  else if (context.handle == kMove)
    dragMove(edges, axes, x, y, press, context);
}

}  // namespace FrameGeometry
