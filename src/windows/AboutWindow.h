#pragma once
#include <QWidget>

// The About window. Closing it releases it: the next About command makes a
// new one.
class AboutWindow : public QWidget {
  Q_OBJECT
 public:
  explicit AboutWindow(QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
};
