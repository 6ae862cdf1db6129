#include "MenuEnhancer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <nlohmann/json.hpp>
#include <optional>

#include "Exceptions.h"
#include "HalvCore.h"
#include "JsonRead.h"

namespace MenuEnhancer {
namespace {
struct Tables {
  QHash<QString, QString> properNameDict;
  QHash<QString, QIcon> iconDict;
};

std::optional<Tables>& tables() {
  static std::optional<Tables> t;
  return t;
}

const Tables& requireTables() {
  if (!tables()) throw NilObjectException("MenuEnhancer: used before Init");
  return *tables();
}

struct Entry {
  QString shortName, properName, image;
};

// The table's entries in order, or nothing when the text is not an array of
// objects that each hold the three texts.
std::optional<std::vector<Entry>> parseTable(const QByteArray& text, QString& problem) {
  QString parseProblem;
  const nlohmann::json table = JsonRead::Parse<nlohmann::json>(text, &parseProblem);
  if (table.is_discarded()) {
    problem = QStringLiteral("it is ") + parseProblem;
    return std::nullopt;
  }
  if (!table.is_array()) {
    problem = QStringLiteral("it is not an array");
    return std::nullopt;
  }
  std::vector<Entry> entries;
  for (size_t i = 0; i < table.size(); ++i) {
    const nlohmann::json& element = table[i];
    auto text = [&element](const char* member) -> std::optional<QString> {
      if (!element.is_object()) return std::nullopt;
      const auto it = element.find(member);
      if (it == element.end() || !it->is_string()) return std::nullopt;
      return QString::fromStdString(it->get<std::string>());
    };
    const auto shortName = text("short"), properName = text("proper"), image = text("image");
    if (!shortName || !properName || !image) {
      problem = QStringLiteral("element %1 lacks \"short\", \"proper\" or \"image\"").arg(i);
      return std::nullopt;
    }
    entries.push_back({*shortName, *properName, *image});
  }
  return entries;
}

QPixmap drawTile(const QString& shortName, qreal devicePixelRatio) {
  const int pixels = qRound(kIconSize * devicePixelRatio);
  QPixmap tile(pixels, pixels);
  tile.setDevicePixelRatio(devicePixelRatio);
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x9F, 0x9F, 0x9F));
  // Corner arcs of 8 x 8 are radii of 4.
  painter.drawRoundedRect(QRectF(0, 0, kIconSize, kIconSize), 4, 4);

  QFont font = QApplication::font();
  // 36 points on a 72-points-per-inch desktop: 36 pixels of the 44-pixel tile.
  font.setPixelSize(36);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0x2B, 0x2B, 0x2B));
  const QString letter = shortName.left(1);
  const int width = painter.fontMetrics().horizontalAdvance(letter);
  constexpr qreal kBaselineY = 35;
  painter.drawText(QPointF(kIconSize / 2.0 - width / 2.0, kBaselineY), letter);
  return tile;
}

// A fallback tile's icon. The standard-resolution tile is drawn when the
// tile is first asked for (a panel lists every menu, most of whose tiles are
// not on screen yet); the double-resolution one only when a display of more
// than 1.5 device pixels per point asks for the tile, the first ratio at which
// Qt's pixmap icon would choose it over the standard one. A panel of many
// menus on a standard display so neither draws nor holds the large tiles.
// Every answer is the one the icon of both tiles gives: the same picture is
// chosen from `tiles`, through the same steps.
class FallbackTileEngine final : public QIconEngine {
 public:
  explicit FallbackTileEngine(const QString& shortName) : shortName(shortName) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }
  // size is in device pixels, as the icon passes it on.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    drawStandardTile();
    if (!(scale > 1.0)) return tiles.pixmap(size, 1.0, mode, state);
    if (scale > kDoubleTileFromRatio) drawDoubleTile();
    // The icon multiplies by the ratio again; a size that came from whole
    // points times the ratio comes back unchanged.
    return tiles.pixmap(size / scale, scale, mode, state);
  }
  // Sizes in points come from the standard tile alone.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize actual(kIconSize, kIconSize);
    if (actual.width() > size.width() || actual.height() > size.height()) actual.scale(size, Qt::KeepAspectRatio);
    return actual;
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    if (mode != QIcon::Normal || state != QIcon::Off) return {};
    return {QSize(kIconSize, kIconSize), QSize(kIconSize * 2, kIconSize * 2)};
  }
  void addPixmap(const QPixmap& picture, QIcon::Mode mode, QIcon::State state) override {
    drawStandardTile();
    drawDoubleTile();
    tiles.addPixmap(picture, mode, state);
  }
  bool isNull() override { return false; }
  QIconEngine* clone() const override { return new FallbackTileEngine(*this); }

 private:
  static constexpr qreal kDoubleTileFromRatio = 1.5;

  FallbackTileEngine(const FallbackTileEngine&) = default;

  void drawStandardTile() {
    if (standardDrawn) return;
    tiles.addPixmap(drawTile(shortName, 1));
    standardDrawn = true;
  }

  void drawDoubleTile() {
    if (doubleDrawn) return;
    tiles.addPixmap(drawTile(shortName, 2));
    doubleDrawn = true;
  }

  QString shortName;
  QIcon tiles;
  bool standardDrawn = false;
  bool doubleDrawn = false;
};
}  // namespace

void Init(const QString& tableText) {
  tables().emplace();
  if (tableText.trimmed().isEmpty()) return;
  QString problem;
  const auto entries = parseTable(tableText.toUtf8(), problem);
  if (!entries) {
    HalvCore::Log(3, QStringLiteral("MenuEnhancer.Init(): menuNameIconMap.json ignored, ") + problem);
    return;
  }
  Tables& t = *tables();
  // A later element with the same short name replaces the earlier one.
  for (const Entry& entry : *entries) {
    t.properNameDict.insert(entry.shortName, entry.properName);
    t.iconDict.insert(entry.shortName, loadMenuIcon(entry.image));
  }
}

QString GetProperName(const QString& shortName) {
  return requireTables().properNameDict.value(shortName, shortName);
}

QIcon GetIcon(const QString& shortName) {
  const Tables& t = requireTables();
  const auto it = t.iconDict.constFind(shortName);
  if (it != t.iconDict.cend()) return *it;
  return QIcon(new FallbackTileEngine(shortName));
}

QIcon loadMenuIcon(const QString& image) {
  const QString resources = HalvCore::GetAppResourceFolder();
  if (resources.isEmpty()) return QIcon();
  const QDir icons(QDir(resources).filePath(QStringLiteral("menuIcons")));
  if (!icons.exists()) return QIcon();
  QIcon icon;
  for (const QString& name : {image + QStringLiteral(".png"), image + QStringLiteral("_88px.png")}) {
    const QPixmap bitmap(icons.filePath(name));
    if (bitmap.isNull()) {
      HalvCore::Log(3, QStringLiteral("MenuEnhancer.loadMenuIcon(): cannot load menuIcons/") + name);
      continue;
    }
    icon.addPixmap(bitmap);
  }
  return icon;
}

}  // namespace MenuEnhancer
