#include "MenuEnhancer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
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
  QIcon icon;
  icon.addPixmap(drawTile(shortName, 1));
  icon.addPixmap(drawTile(shortName, 2));
  return icon;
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
