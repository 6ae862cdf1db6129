#pragma once
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>
#include <memory>
#include <vector>

class Korvel;
class MenuListBoxView;
class QListWidget;
class QPainter;
class QStackedWidget;

// A device's control panel: the menu list on the left, one page per menu of
// the device on the right (page n holds the menu numbered n). Choosing a row
// shows its menu's page and tells the device link which menu to keep reading.
class MenuContainer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 830;
  static constexpr int kHeight = 500;
  static constexpr QRect kListGeometry{0, 0, 198, 500};
  static constexpr QRect kTabPanelGeometry{218, 10, 602, 490};

  // Row colours (0xRRGGBB).
  static constexpr QRgb kSelectedActiveFill = 0x4444FF;
  static constexpr QRgb kSelectedInactiveFill = 0xCACACA;
  static constexpr QRgb kDividerColour = 0x8F8F8F;
  static constexpr QRgb kSelectedActiveText = 0xFFFFFF;
  static constexpr QRgb kActiveLightText = 0x000000;
  static constexpr QRgb kActiveDarkText = 0xFFFFFF;
  static constexpr QRgb kInactiveText = 0x2B2B2B;
  static constexpr QRgb kInactiveDarkText = 0x888888;

  // Made invisible; Korvel::Startup embeds it into the main window.
  explicit MenuContainer(QWidget* parent = nullptr);
  ~MenuContainer() override;

  // The device; the device owns the panel, so the panel only refers back.
  std::shared_ptr<Korvel> Owner() const { return mOwner.lock(); }
  void setOwner(const std::shared_ptr<Korvel>& device) { mOwner = device; }

  // Icon of each list row, entry i for row i.
  std::vector<QIcon> menuIcon;
  // Row under the pointer at the last press in the list; -1 for no row.
  qint64 mouseDownRow = -1;

  QListWidget* MenuListBox() const;
  QStackedWidget* MenuTabPanel() const;

  // Embeds the panel into parent at the given place and keeps its right and
  // bottom edges at their distance from the parent's when the parent resizes.
  void EmbedWithin(QWidget* parent, int left, int top, int width, int height);

  // The shown page changed: the link's read-back starts over on the new menu.
  void MenuTabPanel_Change();
  // Draw one row in row coordinates; both return true (nothing else draws).
  bool MenuListBox_CellBackgroundPaint(QPainter& g, qint64 row, qint64 column);
  bool MenuListBox_CellTextPaint(QPainter& g, qint64 row, qint64 column, qint64 x, qint64 y);
  // The list's selected row changed, whatever changed it.
  void MenuListBox_Change();
  void MenuListBox_MouseUp(qint64 x, qint64 y);
  // Remembers the row and claims the press, so a press alone selects nothing.
  bool MenuListBox_MouseDown(qint64 x, qint64 y);
  // Selects the row of the menu; a number no row carries changes nothing.
  void SelectMenu(qint64 menuNumber);
  // Rebuilds the list from the owner's menus (the pages stay).
  void UpdateDisplay();

  // The selected row's look: active while the program is in front and the
  // panel's window is its front window.
  bool listIsActive() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  qint64 rowAt(qint64 x, qint64 y) const;
  // The list is fixed to the left, top and bottom; the page panel keeps its size.
  void placeList(int panelHeight);

  std::weak_ptr<Korvel> mOwner;
  MenuListBoxView* list = nullptr;
  QStackedWidget* tabPanel = nullptr;
  // Distances kept to the right and bottom edges of the embedding parent.
  QPointer<QWidget> lockParent;
  int rightMargin = 0;
  int bottomMargin = 0;
};
