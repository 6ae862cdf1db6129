/*
 * Fills, paints and drives the menu list of a device panel and keeps it in step with the page
 * stack and the device. UpdateDisplay builds rows and icons side by side; the delegate hands
 * painting back to the panel, which reads both. A mouse release or SelectMenu selects a row, and
 * the list's selection signal then stores the menu number in the device and turns the page, which
 * resets the device's refresh index. The device is held weakly, so code that needs it locks it
 * first and copes with its absence. Embedding adds an event filter on the parent that resizes the
 * panel with it.
 */
#include "MenuContainer.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include "MenuListBoxView.h"
#include "core/HalvCoreGUI.h"
#include "core/MenuEnhancer.h"
#include "device/link/Korvel.h"
#include "device/model/KVMenu.h"
#include "platform/Screens.h"

namespace {

constexpr int kTagRole = Qt::UserRole;
constexpr QPoint kIconTopLeft{4, 4};
constexpr QPointF kTextBaseline{57, 31};
constexpr int kRowFontPixels = 14;

// The rows are painted by the panel in row coordinates.
class MenuRowDelegate : public QStyledItemDelegate {
 public:
  MenuRowDelegate(MenuContainer* panel, QObject* parent) : QStyledItemDelegate(parent), panel(panel) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The view paints its rows with a shared painter, so the shift and clip must be undone
    // afterwards. Unscrolled, row 2 starts at y = 104 (2 * 52) and is painted as if it began at 0.
    // The clip matters because the background fill is as large as the whole list.
    painter->save();
    painter->translate(option.rect.topLeft());
    painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
    panel->MenuListBox_CellBackgroundPaint(*painter, index.row(), index.column());
    panel->MenuListBox_CellTextPaint(*painter, index.row(), index.column(), 0, 0);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return QSize(MenuContainer::kListGeometry.width(), MenuListBoxView::kRowHeight);
  }

 private:
  MenuContainer* panel;
};

QFont rowFont() {
  // The system font of the platform, at the list's size.
  QFont font = QApplication::font();
  // Pixels, not points, so the text height stays matched to the fixed baseline and row height at
  // any system font size.
  font.setPixelSize(kRowFontPixels);
  font.setBold(true);
  font.setItalic(false);
  return font;
}

// Lightness runs from 0 to 255, so 128 splits it in the middle. Asked again at each text paint, so
// a changed palette shows at the next repaint.
bool darkAppearance() { return QApplication::palette().color(QPalette::Window).lightness() < 128; }

}  // namespace

MenuContainer::MenuContainer(QWidget* parent) : QWidget(parent) {
  Screens::settleUnparented(this);
  setObjectName(QStringLiteral("MenuContainer"));
  resize(kWidth, kHeight);
  // Transparent: the panel draws no background of its own.
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);

  list = new MenuListBoxView(this);
  list->setGeometry(kListGeometry);
  list->setItemDelegate(new MenuRowDelegate(this, list));
  list->setFont(rowFont());
  connect(list, &QListWidget::itemSelectionChanged, this, &MenuContainer::MenuListBox_Change);

  tabPanel = new QStackedWidget(this);
  tabPanel->setObjectName(QStringLiteral("MenuTabPanel"));
  tabPanel->setGeometry(kTabPanelGeometry);
  // Adding the first page already emits currentChanged, so the handler must cope with a panel that
  // has no owner yet.
  connect(tabPanel, &QStackedWidget::currentChanged, this, &MenuContainer::MenuTabPanel_Change);

  setVisible(false);
}

MenuContainer::~MenuContainer() {
  if (lockParent) lockParent->removeEventFilter(this);
}

QListWidget* MenuContainer::MenuListBox() const { return list; }
QStackedWidget* MenuContainer::MenuTabPanel() const { return tabPanel; }

void MenuContainer::EmbedWithin(QWidget* parent, int left, int top, int width, int height) {
  if (lockParent) lockParent->removeEventFilter(this);
  // setParent hides the widget, so its visibility is read before the move and put back after it.
  const bool visible = isVisibleTo(parentWidget());
  setParent(parent);
  setGeometry(left, top, width, height);
  placeList(height);
  setVisible(visible);
  lockParent = parent;
  if (!parent) return;
  // The margins are taken once, at embedding. With left 20 and width 830 in a parent 1000 wide,
  // the right margin is 150; when the parent grows to 1100, the filter makes the panel 1100 - 150
  // - 20 = 930 wide.
  rightMargin = parent->width() - (left + width);
  bottomMargin = parent->height() - (top + height);
  parent->installEventFilter(this);
}

bool MenuContainer::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lockParent && event->type() == QEvent::Resize) {
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    resize(size.width() - rightMargin - x(), size.height() - bottomMargin - y());
    // A hidden panel gets its own resize event only when shown.
    placeList(height());
  }
  // The base returns false, so the parent still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void MenuContainer::resizeEvent(QResizeEvent* event) {
  placeList(event->size().height());
  QWidget::resizeEvent(event);
}

void MenuContainer::placeList(int panelHeight) {
  list->setGeometry(kListGeometry.x(), kListGeometry.y(), kListGeometry.width(), panelHeight);
}

qint64 MenuContainer::rowAt(qint64 x, qint64 y) const {
  // indexAt expects viewport coordinates, which is how the list's mouse events arrive. A point
  // below the last row gives -1.
  const QModelIndex index = list->indexAt(QPoint(static_cast<int>(x), static_cast<int>(y)));
  return index.isValid() ? index.row() : -1;
}

void MenuContainer::MenuTabPanel_Change() {
  if (const auto device = Owner()) device->menuRefreshControlIndex = 0;
}

bool MenuContainer::listIsActive() const {
  return HalvCoreGUI::FrontmostZTR(QCoreApplication::instance()) && window()->isActiveWindow();
}

bool MenuContainer::MenuListBox_CellBackgroundPaint(QPainter& g, qint64 row, qint64) {
  const QListWidgetItem* item = list->item(static_cast<int>(row));
  if (item && item->isSelected()) {
    // The cell clips the fill to its row.
    g.fillRect(QRect(0, 0, list->width(), list->height()),
               QColor(listIsActive() ? kSelectedActiveFill : kSelectedInactiveFill));
  }
  // Without a scroll bar the rows' divider segments make one line down the list's right edge.
  if (list->viewport()->width() == list->width()) {
    // Drawn after the fill so that the divider stays visible on a selected row. A list 198 wide
    // gets it at x = 197, its last pixel column.
    g.setPen(QPen(QColor(kDividerColour), 1));
    g.drawLine(list->width() - 1, 0, list->width() - 1, list->height());
  }
  return true;
}

bool MenuContainer::MenuListBox_CellTextPaint(QPainter& g, qint64 row, qint64, qint64, qint64) {
  const QListWidgetItem* item = list->item(static_cast<int>(row));
  if (!item) return true;
  const bool selected = item->isSelected();
  QRgb ink;
  // The inactive selection has the same grey fill in both appearances, so its text colour ignores
  // darkAppearance; only unselected rows depend on it.
  if (listIsActive())
    ink = selected ? kSelectedActiveText : (darkAppearance() ? kActiveDarkText : kActiveLightText);
  else
    ink = selected || !darkAppearance() ? kInactiveText : kInactiveDarkText;
  g.setFont(rowFont());
  g.setPen(QColor(ink));
  // Plain text on one line, never shortened.
  g.drawText(kTextBaseline, item->text());
  if (row >= 0 && static_cast<size_t>(row) < menuIcon.size())
    menuIcon[static_cast<size_t>(row)].paint(&g, QRect(kIconTopLeft, QSize(MenuEnhancer::kIconSize, MenuEnhancer::kIconSize)));
  return true;
}

void MenuContainer::MenuListBox_Change() {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // An empty selection changes nothing: the device keeps its menuSelected and the page stays,
  // which UpdateDisplay relies on after clearing the list.
  if (selected.isEmpty()) return;
  const qint64 menuNumber = selected.first()->data(kTagRole).toLongLong();
  // menuSelected first: the page change restarts the read-back on this menu.
  if (const auto device = Owner()) device->menuSelected = menuNumber;
  // Setting the page already shown emits no currentChanged, so the refresh index is then left
  // alone. An index without a page is ignored.
  tabPanel->setCurrentIndex(static_cast<int>(menuNumber));
}

void MenuContainer::MenuListBox_MouseUp(qint64 x, qint64 y) {
  qint64 row = rowAt(x, y);
  // The row under the release wins; the pressed row is the fallback. Press on row 1 and release on
  // row 3 selects 3, while a release below the last row selects 1. The range check below covers a
  // remembered row that a rebuild has since removed.
  if (row < 0) row = mouseDownRow;
  if (row >= 0 && row < list->count()) list->setCurrentRow(static_cast<int>(row), QItemSelectionModel::ClearAndSelect);
}

bool MenuContainer::MenuListBox_MouseDown(qint64 x, qint64 y) {
  mouseDownRow = rowAt(x, y);
  return true;
}

void MenuContainer::SelectMenu(qint64 menuNumber) {
  for (int row = 0; row < list->count(); ++row) {
    // Compares the stored menu number, not the row position. The selection signal then updates the
    // device and the page, so callers need not do so.
    if (list->item(row)->data(kTagRole).toLongLong() == menuNumber) list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  }
}

void MenuContainer::UpdateDisplay() {
  list->clear();
  menuIcon.clear();
  const auto device = Owner();
  if (!device) return;

  for (const auto& menu : device->KVMenus) {
    if (!menu || menu->menuDisplay == KVMenu::kMenuDisplayUnlisted) continue;
    auto* row = new QListWidgetItem(MenuEnhancer::GetProperName(menu->menuName));
    // Unlisted menus get no row, so row and menu number can differ: with menus 0, 1 and 2 and menu
    // 1 unlisted, row 1 carries number 2.
    row->setData(kTagRole, static_cast<qint64>(menu->menuNumber));
    list->addItem(row);
    // Pushed in the same pass as the row, with the same menus skipped, to keep icon i on row i.
    menuIcon.push_back(MenuEnhancer::GetIcon(menu->menuName));
  }

  // A menuSelected outside the menus (no menus yet, or fewer than before)
  // names no shown menu: leave the selection as it is.
  if (device->menuSelected < 0 || device->menuSelected >= static_cast<qint64>(device->KVMenus.size())) return;
  // The menu number serves as the index here, so KVMenus must hold menu n at position n.
  const auto& shown = device->KVMenus[static_cast<size_t>(device->menuSelected)];
  if (!shown || shown->menuDisplay != KVMenu::kMenuDisplayUnlisted) return;

  // The menu shown last is unlisted now: show the first listed one instead.
  for (const auto& menu : device->KVMenus) {
    if (menu && menu->menuDisplay != KVMenu::kMenuDisplayUnlisted) {
      // Selecting the row also moves menuSelected to this menu. If no menu is listed, the loop
      // ends and nothing is selected.
      if (device->menuContainer) device->menuContainer->SelectMenu(menu->menuNumber);
      return;
    }
  }
}
