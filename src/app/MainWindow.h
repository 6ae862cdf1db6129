#pragma once
#include <QMainWindow>
#include <memory>

class KVListBox;
class Korvel;
class MainToolbar;
class QAction;
class QMenu;

// The program's one main window: the toolbar above, the device list along the
// left edge and, right of it, the selected device's panel. It restores its
// frame, keeps the device commands of the menu bar enabled and titled after
// the selected device, offers the list's context menu, and ends the program
// when it closes.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1000;
  static constexpr int kMinHeight = 572;
  static constexpr int kMaxHeight = 32000;
  static constexpr int kListWidth = 252;
  // On a screen this high or lower the toolbar is hidden.
  static constexpr int kSmallScreenHeight = 600;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // The device list's width is where a device panel begins.
  int listWidth() const { return kListWidth; }
  // The content area under the toolbar: the list at its left, the device
  // panels at x = listWidth(). A panel placed here keeps its distance to all
  // four edges when the window's height changes.
  QWidget* panelArea() const { return centralWidget(); }

  MainToolbar* myToolbar = nullptr;
  ::KVListBox* KVListBox = nullptr;

  // The framework's show, then the growth to the minimum size. Every showing
  // of the window again comes here: the program's activation, the firmware
  // update's end and the Window menu (which finds it by name).
  Q_INVOKABLE virtual void Show();

  // Device list operations.
  void UpdateKVList();
  void UpdateKVListItem(const std::shared_ptr<Korvel>& kv);
  void RemoveKVListItem(const std::shared_ptr<Korvel>& kv);
  // Deletes every row (the registry's tear-down).
  void DeleteAllRows();

  // Toolbar.
  void myToolbar_Action(MainToolbar* toolbar, QAction* item);
  void EnableToolItem(const QString& name, bool enabled);

  // Menus.
  void AddMenuHandlers();
  void Event_EnableMenuItems();
  bool KVListBox_ConstructContextualMenu(QMenu* base, int x, int y);
  bool _CloseWindow_Action();
  bool _MinimizeWindow_Action();

  // No menu offers to hide the toolbar.
  QMenu* createPopupMenu() override;

  // Set while the program ends, so closing the window only saves its frame.
  bool appQuitting = false;

  // The Option (Alt) key: as the current event reports it, or that or down now.
  static bool OptionForEvent();
  static bool OptionForEventOrNow();

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Event_Activate();
  void Event_Deactivate();
  bool Event_MouseDown(Qt::KeyboardModifiers modifiers);
};
