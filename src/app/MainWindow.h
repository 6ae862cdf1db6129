#pragma once
#include <QMainWindow>
#include <memory>

class Korvel;

// The program's one main window: device list on the left, the selected
// device's panel to its right, the toolbar above.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1000;
  static constexpr int kMinHeight = 572;
  static constexpr int kMaxHeight = 32000;
  static constexpr int kListWidth = 252;

  explicit MainWindow(QWidget* parent = nullptr);

  // The device list's width is where a device panel begins.
  int listWidth() const { return kListWidth; }
  // The area right of the list that holds the device panels.
  QWidget* panelArea() const { return centralWidget(); }

  void UpdateKVList();
  void UpdateKVListItem(const std::shared_ptr<Korvel>& kv);
  void RemoveKVListItem(const std::shared_ptr<Korvel>& kv);
  void EnableToolItem(const QString& name, bool enabled);
  // Deletes every row of the device list (the registry's tear-down).
  void DeleteAllRows();
};
