/*
 * Paints, orders and selects the rows of the device list. A row stores a device id as its tag, and
 * painting or sorting turns that tag into a Korvel through App. The delegate calls the background
 * painter and then the text painter, which picks a form and draws it with the pen it has just set.
 * A selection change goes to App and then to the menus, while RemoveRow and Sort block signals so
 * that their work is not taken for a choice. Cell texts are filled during painting and serve Sort
 * as a fallback.
 */
#include "KVListBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <vector>

#include "App.h"
#include "AppImages.h"
#include "MainMenu.h"
#include "core/HalvCore.h"
#include "core/HalvCoreGUI.h"
#include "core/PrefManager.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"
#include "firmware/kbootModule.h"

namespace {

constexpr int kTagRole = Qt::UserRole;
const QString kSortOrderKey = QStringLiteral("KVListSortOrder");
constexpr qint64 kSortByModelNumber = 1;
// Nine capital Zs put simulated devices behind every real one.
const QString kSimulatedSortPrefix = QStringLiteral("ZZZZZZZZZ");

// Row layout, in points from the row's top-left corner (a text's y is its baseline).
constexpr int kTextLeft = 57;
constexpr int kTextWidthInset = 72;  // texts fit colW - 72
constexpr int kLine1Baseline = 18;
constexpr int kLine2Baseline = 31;
constexpr int kLine3Baseline = 44;
constexpr int kBootloaderBaseline = 31;
constexpr int kTitlePixelSize = 14;
constexpr int kDetailPixelSize = 11;
constexpr int kIconLeft = 4;
constexpr int kIconTop = 4;
constexpr int kBarLeft = 58;
constexpr int kBarTop = 27;
constexpr int kBarHeight = 12;
constexpr int kBarFillLeft = 60;
constexpr int kBarFillTop = 29;
constexpr int kBarFillHeight = 8;
// Leaves two points between fill and outline at either end: for a column of 252 the outline runs
// from 58 to 238, and a full fill of 176 from 60 to 236.
constexpr int kBarInset = 76;  // maxW = colW - 76
constexpr int kBarFillStart = 20;
constexpr int kDotCount = 8;
constexpr int kDotPitch = 22;
constexpr int kDotSize = 12;
constexpr int kDotFillSize = 8;
constexpr int kBadgeRight = 48;
constexpr int kBadgeTop = 36;
constexpr int kBadgeHeight = 12;
constexpr int kBadgeTextBaseline = 46;
constexpr int kBadgePadding = 8;
constexpr int kBadgeTextInset = 4;

QFont rowFont(int pixelSize, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setItalic(false);
  font.setUnderline(false);
  return font;
}

// Measures with the font already set on the painter, so the font must be set before the call. A
// column narrower than the inset gives a negative width, which is treated as 0.
void drawFitted(QPainter& g, const QString& text, int x, int baseline, int width) {
  const QFontMetrics metrics(g.font());
  g.drawText(QPoint(x, baseline), metrics.elidedText(text, Qt::ElideRight, qMax(0, width)));
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

int KVListBox::filledDot = 0;

// Hands every row to the list's own painters; the platform draws nothing.
class KVListRowDelegate : public QStyledItemDelegate {
 public:
  // The list is also the parent, so Qt deletes the delegate with it and the plain back pointer
  // stays valid. setItemDelegate itself takes no ownership.
  explicit KVListRowDelegate(KVListBox* list) : QStyledItemDelegate(list), list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    painter->save();
    painter->translate(option.rect.topLeft());
    // The background painter fills a rectangle as large as the whole list, so this clip is what
    // keeps the selection colour inside its own row.
    painter->setClipRect(QRect(0, 0, option.rect.width(), option.rect.height()));
    list->KVListBox_CellBackgroundPaint(*painter, index.row(), 0);
    list->KVListBox_CellTextPaint(*painter, index.row(), 0, 0, 0);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {list->ColumnWidth(), KVListBox::kRowHeight};
  }

 private:
  KVListBox* list;
};

KVListBox::KVListBox(QWidget* parent) : QListWidget(parent) {
  setObjectName(QStringLiteral("KVListBox"));
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setUniformItemSizes(true);
  setFocusPolicy(Qt::StrongFocus);
  setItemDelegate(new KVListRowDelegate(this));
  // KVListBox_Change comes first: an enabling pass may depend on the selected device, so App has
  // to hear of the choice before the menus are updated.
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    KVListBox_Change();
    // The menu bar follows the selection at once, so a shortcut of a device
    // command is ready without a menu having been opened.
    MainMenu::UpdateMenus();
  });
  KVListBox_Open();
}

// ---- Rows ---------------------------------------------------------------------

QString KVListBox::RowTag(int row) const {
  const QListWidgetItem* it = item(row);
  return it ? it->data(kTagRole).toString() : QString();
}

QString KVListBox::CellText(int row) const {
  const QListWidgetItem* it = item(row);
  return it ? it->text() : QString();
}

void KVListBox::SetCellText(int row, const QString& text) {
  QListWidgetItem* it = item(row);
  // Only a change is written, so painting a row does not ask for another paint.
  if (it && it->text() != text) it->setText(text);
}

void KVListBox::AddRow(const QString& tag) {
  auto* row = new QListWidgetItem();
  row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  row->setData(kTagRole, tag);
  addItem(row);
}

void KVListBox::RemoveRow(int row) {
  QListWidgetItem* it = item(row);
  if (!it) return;
  if (!it->isSelected()) {
    delete takeItem(row);
    return;
  }
  // The selection does not move to a neighbour: with the selected row gone,
  // no row is selected, and no device is selected for it.
  {
    // With both blocked, neither KVListBox_Change nor the menu update runs, so App is not told
    // that the selected row has gone. Blocking the list alone would still let the selection
    // model's own signals out, and the view reacts to those.
    const QSignalBlocker blockList(this);
    const QSignalBlocker blockSelection(selectionModel());
    delete takeItem(row);
    clearSelection();
  }
  viewport()->update();
}

void KVListBox::DeleteAllRows() { clear(); }

// Reads the selection and not the current row, because the two can differ: after RemoveRow the
// view may keep a current row while nothing is selected.
int KVListBox::ListIndex() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

void KVListBox::SetListIndex(int row) {
  // Clearing leaves App's selected device as it was, since KVListBox_Change ignores an empty
  // selection.
  if (row < 0 || row >= count()) {
    clearSelection();
    return;
  }
  setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

int KVListBox::RowFromXY(int x, int y) const {
  const QModelIndex index = indexAt(QPoint(x, y));
  return index.isValid() ? index.row() : -1;
}

// The list has no frame, so this equals width() as long as no scroll bar takes space; the divider
// code uses that equality as its test.
int KVListBox::ColumnWidth() const { return viewport()->width(); }

// Null covers a missing row, an empty tag and a missing App alike; otherwise the answer is App's
// own, which callers also test for null. The shared pointer keeps the device alive while it is
// drawn or compared.
std::shared_ptr<Korvel> KVListBox::DeviceOfRow(int row) const {
  const QString tag = RowTag(row);
  if (tag.isEmpty()) return nullptr;
  App* app = theApp();
  return app ? app->GetKVByID(tag) : nullptr;
}

// ---- Sorting ------------------------------------------------------------------

QString KVListBox::SortText(const Korvel& kv, qint64 sortOrder) {
  QString text = sortOrder == kSortByModelNumber ? kv.modelNumber : kv.name;
  if (kv.simulated) text.prepend(kSimulatedSortPrefix);
  return text;
}

// Walks both chunk lists side by side, and the first differing pair decides. With chunks "Unit ",
// 9 and "Unit ", 10 the texts match and 9 < 10 gives -1, whereas a plain text comparison would put
// 10 first.
int KVListBox::CompareSortTexts(const QString& text1, const QString& text2) {
  if (text1.compare(text2, Qt::CaseInsensitive) == 0) return 0;
  const QList<HalvCore::AlphaNumChunk> chunks1 = HalvCore::AsAlphaNumChunks(text1);
  const QList<HalvCore::AlphaNumChunk> chunks2 = HalvCore::AsAlphaNumChunks(text2);
  const qsizetype pairs = qMin(chunks1.size(), chunks2.size());
  for (qsizetype i = 0; i < pairs; ++i) {
    const HalvCore::AlphaNumChunk& c1 = chunks1[i];
    const HalvCore::AlphaNumChunk& c2 = chunks2[i];
    const double* n1 = std::get_if<double>(&c1);
    const double* n2 = std::get_if<double>(&c2);
    if (n1 && n2) {
      if (*n1 == *n2) continue;
      return *n1 > *n2 ? 1 : -1;
    }
    if (!n1 && !n2) {
      if (std::get<QString>(c1).compare(std::get<QString>(c2), Qt::CaseInsensitive) == 0) continue;
      // Texts that differ decide by the whole sort texts in dictionary order.
      const int order = text1.compare(text2, Qt::CaseInsensitive);
      // The order cannot be 0 here, since texts that match apart from case have already been
      // answered at the top.
      return order < 0 ? -1 : 1;
    }
    // A number goes before a text.
    return n1 ? -1 : 1;
  }
  // Equal as far as both go: the one with fewer chunks first; equal counts
  // give 1 (texts that differ only in leading zeros answer 1 in both orders).
  return chunks1.size() < chunks2.size() ? -1 : 1;
}

int KVListBox::CompareKorvels(const Korvel& kv1, const Korvel& kv2, qint64 sortOrder) {
  return CompareSortTexts(SortText(kv1, sortOrder), SortText(kv2, sortOrder));
}

// Answers for ascending order and leaves sortAscending to Sort. When it returns false, result has
// not been written, so callers must look at the return value first.
bool KVListBox::KVListBox_CompareRows(int row1, int row2, int column, int& result) {
  if (RowTag(row1).isEmpty() || RowTag(row2).isEmpty()) return false;
  const std::shared_ptr<Korvel> kv1 = DeviceOfRow(row1);
  const std::shared_ptr<Korvel> kv2 = DeviceOfRow(row2);
  if (!kv1 || !kv2) return false;
  result = CompareKorvels(*kv1, *kv2, PrefManager::GetPrefInteger(kSortOrderKey, 0));
  return true;
}

void KVListBox::Sort() {
  struct Entry {
    QString tag;
    QString text;
    std::shared_ptr<Korvel> kv;
  };
  // Works on copies: tags, texts and devices are taken into entries, ordered there and written
  // back into the existing items. The items keep their places and just exchange contents, so an
  // item pointer does not follow its device through a sort.
  const int rows = count();
  if (rows < 2) return;
  std::vector<Entry> entries;
  entries.reserve(rows);
  for (int r = 0; r < rows; ++r) entries.push_back({RowTag(r), CellText(r), DeviceOfRow(r)});

  // The same answers KVListBox_CompareRows gives, with each row's device
  // looked up once for the whole sort.
  const qint64 sortOrder = PrefManager::GetPrefInteger(kSortOrderKey, 0);
  // A missing device on either side makes both rows compare by their cell texts. Descending order
  // negates the answer, which works because both branches give -1, 0 or 1.
  const auto compare = [&](const Entry& a, const Entry& b) {
    int result;
    if (a.kv && b.kv)
      result = CompareKorvels(*a.kv, *b.kv, sortOrder);
    else
      result = sign(a.text.compare(b.text, Qt::CaseInsensitive));
    return sortAscending ? result : -result;
  };
  // The comparison is not a strict weak order (texts that differ only in
  // leading zeros answer 1 both ways), so the rows are ordered by insertion:
  // it only ever swaps neighbours, ends after a bounded number of steps
  // whatever the answers, and cannot lose or duplicate a row.
  for (size_t i = 1; i < entries.size(); ++i)
    for (size_t j = i; j > 0 && compare(entries[j - 1], entries[j]) > 0; --j)
      std::swap(entries[j - 1], entries[j]);

  const QString selectedTag = ListIndex() >= 0 ? RowTag(ListIndex()) : QString();
  const bool hadSelection = ListIndex() >= 0;
  {
    // The selection stays with its device; reordering is no selection change.
    const QSignalBlocker blockList(this);
    const QSignalBlocker blockSelection(selectionModel());
    for (int r = 0; r < rows; ++r) {
      QListWidgetItem* it = item(r);
      it->setData(kTagRole, entries[r].tag);
      it->setText(entries[r].text);
    }
    if (hadSelection) {
      clearSelection();
      for (int r = 0; r < rows; ++r) {
        if (entries[r].tag == selectedTag) {
          setCurrentRow(r, QItemSelectionModel::ClearAndSelect);
          break;
        }
      }
    }
  }
  viewport()->update();
}

// ---- Event handlers -----------------------------------------------------------

void KVListBox::KVListBox_Open() {
  sortAscending = true;
  sortedColumn = 0;
}

void KVListBox::KVListBox_Change() {
  const int row = ListIndex();
  if (row < 0) return;
  const QString tag = RowTag(row);
  if (tag.isEmpty()) return;
  App* app = theApp();
  if (!app) return;
  app->SelectKorvel(app->GetKVByID(tag));
}

// Acts on App's selected device and not on the row under the pointer, so a double-click on empty
// space counts for the selection as well. A device whose kboot flag is off is left alone.
void KVListBox::KVListBox_DoubleClick() {
  App* app = theApp();
  if (!app) return;
  const std::shared_ptr<Korvel> kv = app->selectedKV();
  if (kv && kv->kboot) kbootModule::manualStart(kv);
}

bool KVListBox::IsActive() const {
  return HalvCoreGUI::FrontmostZTR(QCoreApplication::instance()) &&
         QApplication::activeWindow() == window();
}

bool KVListBox::IsDarkAppearance() {
  return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Selection outranks dark mode while inactive: the inactive selection fill is light grey in both
// appearances, so its text has to be dark. An unselected inactive row on a dark window gets grey
// 0x888888 instead.
QColor KVListBox::InkColor(bool active, bool selected, bool dark) {
  QRgb ink;
  if (active)
    ink = selected || dark ? 0xFFFFFF : 0x000000;
  else if (selected)
    ink = 0x2B2B2B;
  else
    ink = dark ? 0x888888 : 0x2B2B2B;
  return QColor::fromRgb(ink);
}

bool KVListBox::KVListBox_CellBackgroundPaint(QPainter& g, int row, int column) {
  const QListWidgetItem* it = item(row);
  if (it && it->isSelected())
    g.fillRect(QRect(0, 0, width(), height()), QColor(IsActive() ? kSelectedActive : kSelectedInactive));
  if (ColumnWidth() == width()) {
    g.setPen(QPen(QColor(kDivider), 1));
    g.drawLine(width() - 1, 0, width() - 1, height());
  }
  return true;
}

// The order of the tests matters. A device in the bootloader is shown as such whatever its other
// fields say, and a ready device wins over a bootProgress still set. A bootProgress of -1 leads to
// Discovering, any other value, 0 included, to Starting.
KVListBox::RowForm KVListBox::Form(const Korvel& kv) {
  if (kv.kboot) return RowForm::Bootloader;
  if (kv.interfaceStatus != 0 || kv.simulated || kv.inKernel) return RowForm::Ready;
  if (kv.bootProgress != -1) return RowForm::Starting;
  return RowForm::Discovering;
}

// Stays 0 until the announced number of menus has arrived, then grows with the finished controls.
// For colW 252, maxW is 176: no control done gives 20, 10 of 20 give 20 + 146 * 0.5 = 93, and 20
// of 20 give 166.
int KVListBox::ProgressFill(const Korvel& kv, int colW) {
  const int maxW = colW - kBarInset;
  double p = 0;
  if (kv.menuCount != 0 && kv.KVMenus.size() == kv.menuCount) {
    qint64 total = 0;
    qint64 done = 0;
    for (const std::shared_ptr<KVControl>& control : kv.KVControls) {
      if (!control) continue;
      ++total;
      if (!control->controlName.isEmpty() &&
          control->controlValueListCount == control->controlValueList.size())
        ++done;
    }
    if (total > 0) p = kBarFillStart + double(maxW - 30) * double(done) / double(total);
  }
  if (kv.cachedMenu) p = maxW - 10;
  // Matters in narrow columns: for colW 90, maxW is 14 and the starting 20 is cut to 14. Below 76
  // the result is negative, and DrawProgressBar then draws no fill.
  if (p > maxW) p = maxW;
  return int(p);  // truncated toward zero
}

void KVListBox::DrawReady(QPainter& g, const Korvel& kv, int colW) {
  const int fit = colW - kTextWidthInset;
  g.setFont(rowFont(kTitlePixelSize, true));
  drawFitted(g, kv.name, kTextLeft, kLine1Baseline, fit);
  g.setFont(rowFont(kDetailPixelSize, false));
  drawFitted(g, kv.modelName, kTextLeft, kLine2Baseline, fit);
  const QString line3 =
      kv.simulated ? kv.modelNumber : kv.modelNumber + QStringLiteral(" - ") + kv.serialNumber;
  drawFitted(g, line3, kTextLeft, kLine3Baseline, fit);
}

void KVListBox::DrawProgressBar(QPainter& g, const Korvel& kv, int colW) {
  // The ink is taken from the pen, so the caller must have set it; DrawDots relies on the same.
  const QColor ink = g.pen().color();
  const int outlineWidth = colW - kTextWidthInset;
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setBrush(Qt::NoBrush);
  g.setPen(QPen(ink, 1));
  g.drawRoundedRect(QRectF(kBarLeft + 0.5, kBarTop + 0.5, outlineWidth - 1, kBarHeight - 1),
                    kBarHeight / 2.0, kBarHeight / 2.0);
  const int p = ProgressFill(kv, colW);
  if (p >= 1) {
    QPainterPath fill;
    fill.addRoundedRect(QRectF(kBarFillLeft, kBarFillTop, p, kBarFillHeight), kBarFillHeight / 2.0,
                        kBarFillHeight / 2.0);
    g.fillPath(fill, ink);
  }
  g.setRenderHint(QPainter::Antialiasing, false);
}

void KVListBox::DrawDots(QPainter& g) {
  const QColor ink = g.pen().color();
  g.setRenderHint(QPainter::Antialiasing, true);
  for (int i = 0; i < kDotCount; ++i) {
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(ink, 1));
    g.drawEllipse(QRectF(kBarLeft + kDotPitch * i + 0.5, kBarTop + 0.5, kDotSize - 1, kDotSize - 1));
    if (i == filledDot) {
      g.setPen(Qt::NoPen);
      g.setBrush(ink);
      g.drawEllipse(QRectF(kBarFillLeft + kDotPitch * i, kBarFillTop, kDotFillSize, kDotFillSize));
    }
  }
  g.setRenderHint(QPainter::Antialiasing, false);
  g.setPen(ink);
  // Progress comes from repainting: each call moves the dot on by one, and after 7 it returns to
  // 0. The counter is shared, so two starting rows advance it twice in one pass.
  if (++filledDot > kDotCount - 1) filledDot = 0;
}

void KVListBox::DrawBadge(QPainter& g) {
  const QFont font = rowFont(kDetailPixelSize, false);
  g.setFont(font);
  const QString sim = QStringLiteral("Sim");
  const int bw = int(QFontMetricsF(font).horizontalAdvance(sim) + kBadgePadding);
  g.fillRect(QRect(kBadgeRight - bw, kBadgeTop, bw, kBadgeHeight), QColor(kBadgeFill));
  g.setPen(QColor(kBadgeText));
  g.drawText(QPoint(kBadgeRight - bw + kBadgeTextInset, kBadgeTextBaseline), sim);
}

bool KVListBox::KVListBox_CellTextPaint(QPainter& g, int row, int column, int x, int y) {
  const QListWidgetItem* it = item(row);
  const QColor ink = InkColor(IsActive(), it && it->isSelected(), IsDarkAppearance());
  if (RowTag(row).isEmpty()) return true;
  const std::shared_ptr<Korvel> kv = DeviceOfRow(row);
  if (!kv) return true;
  SetCellText(row, kv->name);

  const int colW = ColumnWidth();
  g.setPen(ink);
  switch (Form(*kv)) {
    case RowForm::Bootloader:
      g.setFont(rowFont(kTitlePixelSize, true));
      drawFitted(g, kv->name, kTextLeft, kBootloaderBaseline, colW - kTextWidthInset);
      break;
    case RowForm::Ready:
      DrawReady(g, *kv, colW);
      break;
    case RowForm::Starting:
      g.setFont(rowFont(kTitlePixelSize, true));
      g.drawText(QPoint(kTextLeft, kLine1Baseline), QStringLiteral("Starting Up"));
      DrawDots(g);
      break;
    case RowForm::Discovering:
      g.setFont(rowFont(kTitlePixelSize, true));
      drawFitted(g, kv->name, kTextLeft, kLine1Baseline, colW - kTextWidthInset);
      DrawProgressBar(g, *kv, colW);
      break;
  }
  g.drawPixmap(kIconLeft, kIconTop,
               AppImages::Get(kv->kboot ? QStringLiteral("KBOOT_List_Icon") : QStringLiteral("Korvel_List_Icon")));
  // Comes after the icon so that it stays on top where they overlap, and last because it replaces
  // the painter's font and pen.
  if (kv->simulated) DrawBadge(g);
  return true;
}

// ---- Platform events ----------------------------------------------------------

void KVListBox::paintEvent(QPaintEvent* event) {
  QListWidget::paintEvent(event);
  // Rows draw the divider themselves; below the last row it continues here.
  if (ColumnWidth() != width()) return;
  // QRect::bottom() is the last line inside the row, hence the + 1. Three unscrolled rows end at
  // 155, so the divider goes on from 156; an empty list starts at 0.
  const int below = count() > 0 ? visualItemRect(item(count() - 1)).bottom() + 1 : 0;
  if (below >= viewport()->height()) return;
  QPainter g(viewport());
  g.setPen(QPen(QColor(kDivider), 1));
  g.drawLine(width() - 1, below, width() - 1, viewport()->height());
}

void KVListBox::contextMenuEvent(QContextMenuEvent* event) {
  if (!constructContextualMenu) return;
  QMenu menu(this);
  // The viewport passes its own coordinates on, the ones rows are found by.
  if (constructContextualMenu(&menu, event->pos().x(), event->pos().y())) menu.exec(event->globalPos());
}

void KVListBox::mousePressEvent(QMouseEvent* event) {
  // A right-click only asks for the context menu: it neither selects a row
  // nor moves the keyboard's current row.
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QListWidget::mousePressEvent(event);
}

void KVListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListWidget::mouseDoubleClickEvent(event);
  KVListBox_DoubleClick();
}

QItemSelectionModel::SelectionFlags KVListBox::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
  // Once a row is selected a row stays selected: empty space, a second click
  // and Ctrl-click do not clear it; a right-click only opens the menu.
  if (!index.isValid()) return QItemSelectionModel::NoUpdate;
  if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                event->type() == QEvent::MouseMove)) {
    // Both tests are needed: a move event reports no button of its own, and on release the button
    // is already missing from buttons().
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton || (mouse->buttons() & Qt::RightButton))
      return QItemSelectionModel::NoUpdate;
  }
  return QItemSelectionModel::ClearAndSelect;
}
