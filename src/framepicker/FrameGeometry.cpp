#include "FrameGeometry.h"

namespace FrameGeometry {
qint64 MinimumHeight(qint64 aspect) { return 100; }
qint64 HitTest(const Edges&, qint64, qint64, qint64) { return kMove; }
void DragStep(Edges&, MoveAxes&, qint64&, qint64&, const Press&, const DragContext&) {}
}  // namespace FrameGeometry
