#pragma once
#include <QMainWindow>

// The program's one main window: device list on the left, the selected
// device's panel to its right, the toolbar above.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 1000;
  static constexpr int kMinHeight = 572;
  static constexpr int kMaxHeight = 32000;

  explicit MainWindow(QWidget* parent = nullptr);
};
