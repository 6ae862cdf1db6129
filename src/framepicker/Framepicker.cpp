#include "Framepicker.h"

#include "App.h"

void Framepicker::Init() {}
void Framepicker::Refresh() {}
bool Framepicker::MouseDown(qint64 x, qint64 y, qint64) { return true; }
bool Framepicker::MouseMoved(qint64, qint64, qint64) { return false; }
bool Framepicker::MouseUp(qint64, qint64, qint64) { return true; }
void Framepicker::DrawFrame() {}
qint64 Framepicker::GetLocation(qint64 x, qint64 y) const { return FrameGeometry::kMove; }
void Framepicker::SelectionClose() {}
void Framepicker::SelectionOpen(qint64, qint64) {}
void Framepicker::SmartUpdate(qint64, qint64, bool) {}
void Framepicker::PointerSeen(QPoint local) { pointerLocal = local; }
QPoint Framepicker::pointerPosition() const { return QPoint(); }
