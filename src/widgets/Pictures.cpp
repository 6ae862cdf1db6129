/*
 * Keeps a table of pixmaps by name and fills it on demand. Named looks in the table first, then
 * tries a bundled resource, and falls back to Draw, which matches the name against the arrow table
 * and the two selection names and paints through DrawArrow or DrawSelection. Whatever comes out is
 * stored, so later calls for that name skip both the resource and the painting.
 */
#include "Pictures.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace Pictures {
namespace {

enum class Direction { Up, Down, Left, Right };

// A filled triangle pointing one way, optionally with the bar of a limit
// arrow beyond its tip.
QPixmap DrawArrow(QSize size, Direction direction, bool limit) {
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x44, 0x44, 0x44));
  // The shape stays two units inside the pixmap: a size of 16 x 11 gives r from (2, 2) to (14, 9).
  const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(2, 2, -2, -2);
  // The tip moves back by 2 to clear the bar, which is 1.5 thick. For the 16 x 11 Up arrow the bar
  // covers y 2 to 3.5 and the tip sits at y 4.
  const qreal bar = limit ? 2.0 : 0.0;
  QPolygonF tri;
  switch (direction) {
    case Direction::Up:
      tri << QPointF(r.center().x(), r.top() + bar) << r.bottomLeft() << r.bottomRight();
      if (limit) p.drawRect(QRectF(r.left(), r.top(), r.width(), 1.5));
      break;
    case Direction::Down:
      tri << r.topLeft() << r.topRight() << QPointF(r.center().x(), r.bottom() - bar);
      if (limit) p.drawRect(QRectF(r.left(), r.bottom() - 1.5, r.width(), 1.5));
      break;
    case Direction::Left:
      tri << QPointF(r.left() + bar, r.center().y()) << r.topRight() << r.bottomRight();
      if (limit) p.drawRect(QRectF(r.left(), r.top(), 1.5, r.height()));
      break;
    case Direction::Right:
      tri << r.topLeft() << QPointF(r.right() - bar, r.center().y()) << r.bottomLeft();
      if (limit) p.drawRect(QRectF(r.right() - 1.5, r.top(), 1.5, r.height()));
      break;
  }
  p.drawPolygon(tri);
  return pixmap;
}

// The screen-selection pictures: a frame filled whole, or a frame with a
// centred inner frame.
QPixmap DrawSelection(bool centred) {
  QPixmap pixmap(QSize(24, 18));
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1.5));
  p.setBrush(Qt::NoBrush);
  // The pen straddles the rectangle's edge and reaches 0.75 outward, so the inset of 1 keeps the
  // whole line inside the pixmap.
  p.drawRect(QRectF(1, 1, 22, 16));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x44, 0x44, 0x44));
  // Both inner rectangles share the pixmap's centre (12, 9): 8 + 8/2 and 4 + 16/2 both give 12.
  if (centred)
    p.drawRect(QRectF(8, 6, 8, 6));
  else
    p.drawRect(QRectF(4, 4, 16, 10));
  return pixmap;
}

QPixmap Draw(const QString& name) {
  struct ArrowName {
    const char* name;
    Direction direction;
    bool limit;
    QSize size;
  };
  static const ArrowName kArrows[] = {
      {"MyUpDownArrow_Up", Direction::Up, false, {11, 9}},
      {"MyUpDownArrow_Down", Direction::Down, false, {11, 9}},
      {"Control_Arrow_Up", Direction::Up, false, {20, 16}},
      {"Control_Arrow_Down", Direction::Down, false, {20, 16}},
      {"Control_Arrow_Left", Direction::Left, false, {16, 20}},
      {"Control_Arrow_Right", Direction::Right, false, {16, 20}},
      {"Control_Arrow_Limit_Up", Direction::Up, true, {16, 11}},
      {"Control_Arrow_Limit_Down", Direction::Down, true, {16, 11}},
      {"Control_Arrow_Limit_Left", Direction::Left, true, {11, 16}},
      {"Control_Arrow_Limit_Right", Direction::Right, true, {11, 16}},
  };
  for (const ArrowName& arrow : kArrows)
    if (name == QLatin1String(arrow.name)) return DrawArrow(arrow.size, arrow.direction, arrow.limit);
  if (name == QLatin1String("selectfullscreenicon")) return DrawSelection(false);
  if (name == QLatin1String("selectcentericon")) return DrawSelection(true);
  return QPixmap();
}

}  // namespace

QPixmap Named(const QString& name) {
  // No lock guards this table and QPixmap belongs to the GUI thread, so Named must be called
  // there.
  static QHash<QString, QPixmap> loaded;
  const auto it = loaded.constFind(name);
  if (it != loaded.constEnd()) return *it;
  QPixmap pixmap;
  const QString bundled = QStringLiteral(":/pictures/%1.png").arg(name);
  // A resource that exists but does not load falls back to drawing as well.
  if (!QFile::exists(bundled) || !pixmap.load(bundled)) pixmap = Draw(name);
  // An empty result is stored too, so an unknown name is searched for only once.
  loaded.insert(name, pixmap);
  return pixmap;
}

}  // namespace Pictures
