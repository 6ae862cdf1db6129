/*
 * Draws a miniature of the desktop into an off-screen image and turns a mouse release over it into
 * a choice of screen. Update works out the scale and the centring offsets, keeps them in members
 * and paints buffer with them; MouseUp runs the same numbers backwards, so a click is read against
 * the picture last drawn. The choice itself lives in FramepickerIPC::selectionScreen, which Update
 * reads back for the highlight, and paintEvent does no more than copy buffer.
 */
#include "DisplaySelectorControl.h"

#include <QApplication>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "FramepickerIPC.h"
#include "app/AppImages.h"
#include "core/HalvCore.h"
#include "core/PrefManager.h"
#include "platform/Screens.h"

namespace {
constexpr int kInset = 15;
constexpr QRgb kLightBackground = 0xFFFFFF;
constexpr QRgb kDarkBackground = 0x333333;
constexpr QRgb kFrameInk = 0x666666;
constexpr QRgb kChosenFill = 0x628BB6;
constexpr QRgb kScreenFill = 0x8BA0B5;
constexpr QRgb kOutlineInk = 0x000000;
constexpr QRgb kMenuBarFill = 0xFFFFFF;
constexpr int kMenuBarHeight = 7;
constexpr int kIconDrop = 20;

bool darkAppearance() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

// A 1-pixel line just inside the rectangle (x, y, w, h).
void outline(QPainter& g, int x, int y, int w, int h, QRgb ink) {
  if (w <= 0 || h <= 0) return;
  g.setPen(QColor(ink));
  g.setBrush(Qt::NoBrush);
  // Width and height are cut by one because a 1-pixel pen draws a rectangle one pixel wider and
  // taller than the one given.
  g.drawRect(QRect(x, y, w - 1, h - 1));
}

int cut(double value) { return int(value); }
}  // namespace

DisplaySelectorControl::DisplaySelectorControl(QWidget* parent) : QWidget(parent) {
  // The size comes first: Event_Open makes buffer as large as the widget is at that moment.
  resize(kDesignWidth, kDesignHeight);
  setFocusPolicy(Qt::NoFocus);
  Event_Open();
}

void DisplaySelectorControl::Event_Open() {
  buffer = QImage(size(), QImage::Format_RGB32);
  Update();
  update();
}

void DisplaySelectorControl::Update() {
  const int panelWidth = buffer.width();
  const int panelHeight = buffer.height();
  const int availableWidth = panelWidth - 2 * kInset;
  const int availableHeight = panelHeight - 2 * kInset;
  const QColor background(darkAppearance() ? kDarkBackground : kLightBackground);

  myScreenLayout = HalvCoreGUI::GetScreenLayout();
  // Without screens there is no miniature to draw, nor a click to map back.
  scaleRatio = myScreenLayout.totalWidth > 0 && myScreenLayout.totalHeight > 0
                   ? std::min(double(availableWidth) / double(myScreenLayout.totalWidth),
                              double(availableHeight) / double(myScreenLayout.totalHeight))
                   : 0;

  QPainter g(&buffer);
  g.fillRect(0, 0, panelWidth, panelHeight, background);
  outline(g, 0, 0, panelWidth, panelHeight, kFrameInk);

  // In a 480 by 320 panel 450 by 290 is free; a 3840 by 1080 desktop then gives the scale
  // 0.1171875, the smaller ratio, and a picture of 450 by 126, placed at (15, 97).
  screenPicture = QImage(std::max(0, cut(double(myScreenLayout.totalWidth) * scaleRatio)),
                         std::max(0, cut(double(myScreenLayout.totalHeight) * scaleRatio)), QImage::Format_RGB32);
  screenPicture.fill(background);
  {
    QPainter s(&screenPicture);
    const QVector<Screens::Screen> screens = Screens::list();
    for (qsizetype i = 0; i < screens.size(); ++i) {
      const QRect& r = screens[i].full;
      // The offset moves desktop coordinates to the picture's origin: with offsetX 1920 a screen
      // at x -1920 is drawn at 0.
      const int x = cut(double(r.x() + myScreenLayout.offsetX) * scaleRatio);
      const int y = cut(double(r.y() + myScreenLayout.offsetY) * scaleRatio);
      const int w = cut(double(r.width()) * scaleRatio);
      const int h = cut(double(r.height()) * scaleRatio);
      if (i == FramepickerIPC::selectionScreen) {
        s.fillRect(x, y, w, h, QColor(kChosenFill));
        const QPixmap icon = AppImages::Get(QStringLiteral("Toolbar_Icon_Framepicker"));
        s.drawPixmap((w - icon.width()) / 2 + x, y + kIconDrop, icon);
      } else {
        s.fillRect(x, y, w, h, QColor(kScreenFill));
      }
      // Drawn after the fill, which would otherwise cover it.
      outline(s, x, y, w, h, kOutlineInk);
      if (i == 0) {
        s.fillRect(x, y, w, kMenuBarHeight, QColor(kMenuBarFill));
        outline(s, x, y, w, kMenuBarHeight, kOutlineInk);
      }
    }
  }
  screenPicturePosX = (panelWidth - screenPicture.width()) / 2;
  screenPicturePosY = (panelHeight - screenPicture.height()) / 2;
  g.drawImage(screenPicturePosX, screenPicturePosY, screenPicture);
}

void DisplaySelectorControl::MouseUp(int x, int y) {
  if (scaleRatio <= 0) return;
  // Undoes Update's mapping: centring first, then scale, then offset. At scale 0.1171875 and
  // picture position 15, a click at x 240 gives 1920 when the offset is 0.
  const auto desktopX = qint64(double(x - screenPicturePosX) / scaleRatio - double(myScreenLayout.offsetX));
  const auto desktopY = qint64(double(y - screenPicturePosY) / scaleRatio - double(myScreenLayout.offsetY));
  const qint64 n = HalvCoreGUI::WhatScreen(desktopX, desktopY, false);
  if (n == -1) return;

  // Set before Update, which highlights the screen stored here.
  FramepickerIPC::selectionScreen = n;
  HalvCore::Log(1, QStringLiteral("Selected Screen: ") + QString::number(n));
  PrefManager::SetPref(QStringLiteral("active-screen"), QString::number(n));
  Update();
  update();
  if (FramepickerIPC::Talk && FramepickerIPC::Talk->state() == QLocalSocket::ConnectedState)
    FramepickerIPC::RestartFramepicker();
}

void DisplaySelectorControl::paintEvent(QPaintEvent*) {
  QPainter g(this);
  g.drawImage(0, 0, buffer);
}

// An ignored press would go on to the parent, and the release with it; accepting it keeps the
// release coming here.
void DisplaySelectorControl::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DisplaySelectorControl::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  MouseUp(at.x(), at.y());
}
