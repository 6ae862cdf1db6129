/*
 * Draws the application's pictures in code with QPainter instead of loading image files. Get is
 * the way in: it looks the name up in a hash and, on a miss, lets make choose the drawing function
 * and keeps the result. Each drawing function starts from a transparent canvas of fixed size and
 * paints back to front, so later shapes cover earlier ones. The hash is shared by all callers
 * without a lock and QPixmap belongs to the GUI thread, so call Get there, once the QApplication
 * exists.
 */
#include "AppImages.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace AppImages {
namespace {

// Canvas sides in pixels. The drawing code uses absolute coordinates written for these sizes, so
// changing one crops or pads the picture instead of scaling it.
constexpr int kListIconSize = 44;
constexpr int kToolbarIconSize = 32;
constexpr int kAppIconSize = 128;

const QColor kInk(0x3A, 0x3F, 0x44);
const QColor kAccent(0x2F, 0x7B, 0xD8);

QPixmap canvas(int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap has undefined contents, so without this fill the area around the shapes could
  // show garbage.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

QFont boldFont(int pixelSize) {
  QFont font = QApplication::font();
  // Sized in pixels, not points, so the letters fit their fixed boxes whatever the screen's DPI.
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}

// A device front: a rounded box with a small display and two letters.
QPixmap listIcon(const QColor& body, const QString& letters) {
  QPixmap pixmap = canvas(kListIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(body);
  g.drawRoundedRect(QRectF(2, 6, 40, 32), 6, 6);
  g.setBrush(QColor(0x1B, 0x24, 0x2C));
  g.drawRoundedRect(QRectF(7, 11, 30, 13), 2, 2);
  g.setPen(QColor(0x7E, 0xD9, 0xFF));
  g.setFont(boldFont(10));
  g.drawText(QRectF(7, 11, 30, 13), Qt::AlignCenter, letters);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0xE8, 0xE8, 0xE8));
  // Left edges fall at x = 10, 19 and 28, so the row spans 10 to 33 inside the body's 2 to 42.
  for (int i = 0; i < 3; ++i) g.drawEllipse(QRectF(10 + 9 * i, 28, 5, 5));
  return pixmap;
}

// (dx, dy) should be about one unit long, since the head's length of 6 and half width of 5 are
// multiplied by it. The fill takes the painter's current pen colour, so set the pen first.
void arrowHead(QPainter& g, QPointF tip, qreal dx, qreal dy) {
  // A filled triangle pointing along (dx, dy) from its base to tip.
  const QPointF base(tip.x() - dx * 6, tip.y() - dy * 6);
  // The direction turned by 90 degrees. For tip (16, 16) and direction (0, 1) the base is (16, 10)
  // and the corners are (11, 10) and (21, 10).
  const QPointF side(-dy * 5, dx * 5);
  QPainterPath path;
  path.moveTo(tip);
  path.lineTo(base + side);
  path.lineTo(base - side);
  path.closeSubpath();
  g.fillPath(path, g.pen().color());
}

QPixmap refreshIcon() {
  QPixmap pixmap = canvas(kToolbarIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The arc
  // runs from 60 to 340 degrees, and the 80 degree gap on the right leaves room for the arrow head
  // at its start.
  g.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
  arrowHead(g, QPointF(24, 4), 0.7, -0.7);
  return pixmap;
}

// A device box with an arrow into it (save) or out of it (load).
QPixmap transferIcon(bool intoDevice) {
  QPixmap pixmap = canvas(kToolbarIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(kInk);
  g.drawRoundedRect(QRectF(3, 18, 26, 11), 3, 3);
  g.setBrush(QColor(0x7E, 0xD9, 0xFF));
  g.drawRect(QRectF(7, 21, 12, 4));
  g.setPen(QPen(kAccent, 3, Qt::SolidLine, Qt::RoundCap));
  if (intoDevice) {
    // The shaft stops at y = 10, where the head's base lies; the tip at 16 stays just above the
    // box, whose top is 18.
    g.drawLine(QPointF(16, 2), QPointF(16, 10));
    arrowHead(g, QPointF(16, 16), 0, 1);
  } else {
    g.drawLine(QPointF(16, 16), QPointF(16, 8));
    arrowHead(g, QPointF(16, 1), 0, -1);
  }
  return pixmap;
}

QPixmap framepickerIcon() {
  QPixmap pixmap = canvas(kToolbarIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(kInk, 2));
  g.setBrush(QColor(0xF2, 0xF2, 0xF2));
  g.drawRoundedRect(QRectF(2, 4, 28, 19), 2, 2);
  g.drawLine(QPointF(16, 23), QPointF(16, 27));
  g.drawLine(QPointF(10, 28), QPointF(22, 28));
  g.setPen(QPen(kAccent, 2, Qt::DashLine));
  g.setBrush(Qt::NoBrush);
  g.drawRect(QRectF(8, 8, 14, 10));
  return pixmap;
}

QPixmap infoIcon() {
  QPixmap pixmap = canvas(kToolbarIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(kAccent);
  g.drawEllipse(QRectF(3, 3, 26, 26));
  // The letter is drawn as shapes: it is the only bold text the window
  // shows at start, and a typeface of its own costs the start a font load.
  g.setBrush(Qt::white);
  // Dot and stem differ in width but share the centre x = 16, the disc's own: 13.75 + 2.25 and
  // 13.9 + 2.1.
  g.drawEllipse(QRectF(13.75, 8, 4.5, 4.5));
  g.drawRoundedRect(QRectF(13.9, 14, 4.2, 10), 1, 1);
  return pixmap;
}

// Three sliders with their knobs at different heights: the general settings.
QPixmap generalIcon() {
  QPixmap pixmap = canvas(kToolbarIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  const qreal knobs[] = {20, 9, 15};
  for (int i = 0; i < 3; ++i) {
    const qreal x = 7 + 9 * i;
    // Set again on each turn, because drawing the knob leaves the painter without a pen and the
    // next track would not show.
    g.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(x, 4), QPointF(x, 28));
    g.setPen(Qt::NoPen);
    g.setBrush(kAccent);
    g.drawRoundedRect(QRectF(x - 4, knobs[i] - 3, 8, 6), 2, 2);
  }
  return pixmap;
}

// The application icon: the device front of the list icon, drawn large.
QPixmap appIcon() {
  QPixmap pixmap = canvas(kAppIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  g.setBrush(kInk);
  g.drawRoundedRect(QRectF(6, 18, 116, 92), 16, 16);
  g.setBrush(QColor(0x1B, 0x24, 0x2C));
  g.drawRoundedRect(QRectF(20, 32, 88, 38), 6, 6);
  g.setPen(QColor(0x7E, 0xD9, 0xFF));
  g.setFont(boldFont(28));
  g.drawText(QRectF(20, 32, 88, 38), Qt::AlignCenter, QStringLiteral("KV"));
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(0xE8, 0xE8, 0xE8));
  // The dots are centred at x = 36, 64 and 92, evenly about the canvas centre of 64.
  for (int i = 0; i < 3; ++i) g.drawEllipse(QRectF(29 + 28 * i, 82, 14, 14));
  return pixmap;
}

// A page with a folded corner and a band of code lines: a software file.
QPixmap softwareFileIcon() {
  QPixmap pixmap = canvas(kToolbarIconSize);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing);
  QPainterPath page;
  page.moveTo(6, 2);
  page.lineTo(20, 2);
  page.lineTo(26, 8);
  page.lineTo(26, 30);
  page.lineTo(6, 30);
  page.closeSubpath();
  g.setPen(QPen(kInk, 1.5));
  g.setBrush(Qt::white);
  g.drawPath(page);
  // These two lines draw the fold inside the corner that the path cuts from (20, 2) to (26, 8).
  g.drawLine(QPointF(20, 2), QPointF(20, 8));
  g.drawLine(QPointF(20, 8), QPointF(26, 8));
  g.setPen(QPen(kAccent, 2));
  for (int y = 13; y <= 25; y += 4) g.drawLine(QPointF(10, y), QPointF(y % 8 ? 22 : 18, y));
  return pixmap;
}

// Names match exactly, including case. A new picture needs its line here, or Get hands out a null
// pixmap for it.
QPixmap make(const QString& name) {
  if (name == QLatin1String("ModuleSoftwareFile_32")) return softwareFileIcon();
  if (name == QLatin1String("Korvel_List_Icon")) return listIcon(kInk, QStringLiteral("KV"));
  if (name == QLatin1String("KBOOT_List_Icon")) return listIcon(QColor(0xD9, 0x7A, 0x12), QStringLiteral("KB"));
  if (name == QLatin1String("Toolbar_Icon_Refresh")) return refreshIcon();
  if (name == QLatin1String("Toolbar_Icon_KVSave")) return transferIcon(true);
  if (name == QLatin1String("Toolbar_Icon_KVLoad")) return transferIcon(false);
  if (name == QLatin1String("Toolbar_Icon_Framepicker")) return framepickerIcon();
  if (name == QLatin1String("Toolbar_Icon_Info")) return infoIcon();
  if (name == QLatin1String("Toolbar_Icon_General")) return generalIcon();
  if (name == QLatin1String("AppIcon128pt")) return appIcon();
  return {};
}

}  // namespace

QPixmap Get(const QString& name) {
  static QHash<QString, QPixmap> kept;
  auto found = kept.find(name);
  // The null pixmap of an unknown name is kept too, so asking again does not run through make's
  // comparisons a second time.
  if (found == kept.end()) found = kept.insert(name, make(name));
  // Returned by value, but QPixmap shares its data until written to, so the copy is cheap and a
  // caller painting on it leaves the kept one unchanged.
  return *found;
}

}  // namespace AppImages
