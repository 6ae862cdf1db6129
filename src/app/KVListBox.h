#pragma once
#include <QColor>
#include <QListWidget>
#include <functional>
#include <memory>

class Korvel;
class QMenu;
class QPainter;

// The main window's device list: one owner-drawn row per registered device,
// 52 points high. A row keeps nothing but its device's id as its tag; every
// paint looks the device up again and draws it in one of four forms
// (bootloader, ready, starting, discovering). Choosing a row selects its
// device.
class KVListBox : public QListWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 252;
  static constexpr int kRowHeight = 52;

  enum class RowForm { Bootloader, Ready, Starting, Discovering };

  // Row painting colours.
  static constexpr QRgb kSelectedActive = 0x4444FF;
  static constexpr QRgb kSelectedInactive = 0xCACACA;
  static constexpr QRgb kDivider = 0x8F8F8F;
  static constexpr QRgb kBadgeFill = 0x7ED9FF;
  static constexpr QRgb kBadgeText = 0x27353E;

  explicit KVListBox(QWidget* parent = nullptr);

  // ---- Rows -----------------------------------------------------------------
  int RowCount() const { return count(); }
  QString RowTag(int row) const;
  // The text the platform would compare rows by; the row painter sets it.
  QString CellText(int row) const;
  void AddRow(const QString& tag);
  void RemoveRow(int row);
  void DeleteAllRows();
  // The selected row, -1 when none.
  int ListIndex() const;
  // Selects a row (-1 clears); the selection change runs KVListBox_Change.
  void SetListIndex(int row);
  // The row under a point of the list, -1 below the last row.
  int RowFromXY(int x, int y) const;
  // The width rows are painted in: the list less the scroll bar while it shows.
  int ColumnWidth() const;

  // Sorting properties; Sort orders the rows with KVListBox_CompareRows.
  int sortedColumn = 0;
  bool sortAscending = true;
  void Sort();

  // Hook of the context menu: fills the menu for a right-click at (x, y) in
  // the list and returns true when there is a menu to show.
  std::function<bool(QMenu* base, int x, int y)> constructContextualMenu;

  // ---- Event handlers -------------------------------------------------------
  void KVListBox_Open();
  bool KVListBox_CellBackgroundPaint(QPainter& g, int row, int column);
  bool KVListBox_CellTextPaint(QPainter& g, int row, int column, int x, int y);
  // result < 0: row1 before row2; 0 equal; > 0 after. False when the rows
  // fall back to comparing their cell texts.
  bool KVListBox_CompareRows(int row1, int row2, int column, int& result);
  void KVListBox_Change();
  void KVListBox_DoubleClick();

  // ---- Pure parts of the rules, for the painter, the sort and tests -----------

  // The order of two devices by their sort texts ("KVListSortOrder" 1: model
  // number, otherwise name; simulated devices behind nine Zs): -1, 0 or 1.
  static int CompareKorvels(const Korvel& kv1, const Korvel& kv2, qint64 sortOrder);
  static int CompareSortTexts(const QString& text1, const QString& text2);
  static QString SortText(const Korvel& kv, qint64 sortOrder);
  static RowForm Form(const Korvel& kv);
  // Fill width of the discovering form's progress bar for a column of colW.
  static int ProgressFill(const Korvel& kv, int colW);
  // The row's ink colour.
  static QColor InkColor(bool active, bool selected, bool dark);

  // The list is active while the program is in front and this is its front window.
  bool IsActive() const;
  static bool IsDarkAppearance();

  // The filled dot of the starting form, shared by every row for the whole run.
  static int filledDot;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  friend class KVListRowDelegate;
  std::shared_ptr<Korvel> DeviceOfRow(int row) const;
  void SetCellText(int row, const QString& text);
  void DrawReady(QPainter& g, const Korvel& kv, int colW);
  void DrawProgressBar(QPainter& g, const Korvel& kv, int colW);
  void DrawDots(QPainter& g);
  void DrawBadge(QPainter& g);
};
