#include "Framepicker.h"

#include <QCursor>
#include <QScreen>

#include "App.h"
#include "KorvelIPC.h"
#include "ScreenWatch.h"
#include "core/HalvCoreGUI.h"
#include "core/PrefManager.h"
#include "platform/InputState.h"

namespace {
const QString kSelectFrameLock = QStringLiteral("selectFrameLock");
const QString kLocked = QStringLiteral("locked");

Qt::CursorShape cursorFor(qint64 handle) {
  switch (handle) {
    case FrameGeometry::kTopLeft:
    case FrameGeometry::kBottomRight: return Qt::SizeFDiagCursor;
    case FrameGeometry::kTopRight:
    case FrameGeometry::kBottomLeft: return Qt::SizeBDiagCursor;
    case FrameGeometry::kTop:
    case FrameGeometry::kBottom: return Qt::SizeVerCursor;
    case FrameGeometry::kLeft:
    case FrameGeometry::kRight: return Qt::SizeHorCursor;
    default: return Qt::SizeAllCursor;
  }
}

const Screens::Screen* outputScreen(const App* app) {
  const QVector<Screens::Screen>& screens = ScreenWatch::List();
  if (app->outputScreen < 0 || app->outputScreen >= screens.size()) return nullptr;
  return &screens[app->outputScreen];
}
}  // namespace

void Framepicker::Init() {
  App* app = theApp();
  if (!outputScreen(app)) app->outputScreen = 0;
  const Screens::Screen* screen = outputScreen(app);
  const QRect full = screen ? screen->full : QRect();

  // Fresh pictures start clear, so nothing shows before the first frame is drawn.
  overlayContent = QImage(full.size(), QImage::Format_RGB32);
  overlayContent.fill(Qt::white);
  overlayMask = QImage(full.size(), QImage::Format_RGB32);
  overlayMask.fill(Qt::white);

  setHasShadow(false);
  // A screen of another X screen has a place of its own on the program's
  // desktop but its own origin for the window system: the window goes onto
  // that screen, at its origin there.
  QRect place = full;
  if (QScreen* qtScreen = ScreenWatch::QtScreen(app->outputScreen)) {
    if (this->screen() != qtScreen) setScreen(qtScreen);
    place = QRect(qtScreen->geometry().topLeft(), full.size());
  }
  setTop(place.top());
  setLeft(place.left());
  setWidth(place.width());
  setHeight(place.height());

  setPict(&overlayContent);
  setMask(&overlayMask);
  setAutoCaptureMouse(true);
  setAlpha(kRestAlpha);
  if (PrefManager::GetPref(kSelectFrameLock).compare(kLocked, Qt::CaseInsensitive) == 0) {
    setIgnoreMouseClicks(true);
    setAlpha(kLockedAlpha);
  }
  DrawFrame();
  Update();
  status = 0;
}

void Framepicker::Refresh() {
  App* app = theApp();
  const Screens::Screen* screen = outputScreen(app);
  if (!screen) {
    Hide();
    app->Quit(0);
    return;
  }
  if (Width() != screen->full.width() || Height() != screen->full.height()) {
    Hide();
    Init();
    return;
  }
  // The device's status comes between its refreshes, a while after the
  // first message; until one has been applied a zero size means only that
  // none has come yet.
  if ((app->screenHeight == 0 || app->screenWidth == 0) && app->StatusApplied()) {
    Hide();
    app->Quit(0);
    return;
  }
  if (status != 1) return;

  const QPoint pointer = pointerPosition();
  if (HalvCoreGUI::WhatScreen(pointer.x(), pointer.y(), false) != app->outputScreen) return;
  qint64 x = qAbs(qint64(pointer.x()) - screen->full.left());
  qint64 y = qAbs(qint64(pointer.y()) - screen->full.top());

  FrameGeometry::Edges edges{app->cropLeft, app->cropRight, app->cropTop, app->cropBottom};
  FrameGeometry::MoveAxes axes{moveX, moveY};
  const FrameGeometry::Press press{{previousCropLeft, previousCropRight, previousCropTop, previousCropBottom},
                                   clickPosX, clickPosY};
  const FrameGeometry::DragContext context{activeHandle,       app->aspect, InputState::shiftDownAtLastEvent(),
                                           InputState::shiftDown(), Width(),     Height()};
  FrameGeometry::DragStep(edges, axes, x, y, press, context);
  app->cropLeft = edges.left;
  app->cropRight = edges.right;
  app->cropTop = edges.top;
  app->cropBottom = edges.bottom;
  moveX = axes.x;
  moveY = axes.y;
  SmartUpdate(x, y, false);
}

QPoint Framepicker::pointerPosition() const {
  if (fakePointer) return *fakePointer;
  // During a drag the overlay holds the pointer and its events say where it
  // is on the overlay's own screen, also when that is another X screen,
  // whose coordinates the system's pointer query does not tell apart.
  if (pointerLocal) {
    if (const Screens::Screen* screen = outputScreen(theApp())) return screen->full.topLeft() + *pointerLocal;
  }
  return QCursor::pos();
}

void Framepicker::PointerSeen(QPoint local) { pointerLocal = local; }

bool Framepicker::MouseDown(qint64 x, qint64 y, qint64) {
  SelectionOpen(x, y);
  return true;
}

bool Framepicker::MouseMoved(qint64, qint64, qint64) {
  if (!InputState::mouseButtonDown()) App::SetMouseCursor(Qt::ArrowCursor);
  return false;
}

bool Framepicker::MouseUp(qint64, qint64, qint64) {
  SelectionClose();
  return true;
}

qint64 Framepicker::GetLocation(qint64 x, qint64 y) const {
  const App* app = theApp();
  return FrameGeometry::HitTest({app->cropLeft, app->cropRight, app->cropTop, app->cropBottom}, app->aspect, x, y);
}

void Framepicker::SelectionOpen(qint64 x, qint64 y) {
  status = 1;
  KorvelIPC::SendBusySignal();
  setAlpha(kDragAlpha);
  clickPosX = x;
  clickPosY = y;
  moveX = true;
  moveY = true;
  const App* app = theApp();
  previousCropLeft = app->cropLeft;
  previousCropRight = app->cropRight;
  previousCropTop = app->cropTop;
  previousCropBottom = app->cropBottom;
  const qint64 handle = GetLocation(x, y);
  App::SetMouseCursor(cursorFor(handle));
  activeHandle = handle;
}

void Framepicker::SelectionClose() {
  setAlpha(kRestAlpha);
  App::SetMouseCursor(Qt::ArrowCursor);
  activeHandle = FrameGeometry::kNoHandle;
  DrawFrame();
  Update();
  KorvelIPC::SendSelection();
  status = 0;
}

void Framepicker::SmartUpdate(qint64 x, qint64 y, bool force) {
  if (x == lastX && y == lastY && !force) return;
  lastX = x;
  lastY = y;
  DrawFrame();
  Update();
}
