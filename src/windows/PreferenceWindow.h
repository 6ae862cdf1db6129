#pragma once
#include <QWidget>

// The Settings window. It is made on first use and kept: closing it only
// hides it.
class PreferenceWindow : public QWidget {
  Q_OBJECT
 public:
  explicit PreferenceWindow(QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
};
