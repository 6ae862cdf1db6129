#pragma once
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <functional>

#include "crash_report/BugReporter.h"

// Answers the report window as a user would: once it is shown, the action
// runs on it from the window's own modal loop.
class ReportWindowDriver : public QObject {
 public:
  explicit ReportWindowDriver(std::function<void(BugReporter&)> action) : action(std::move(action)) {
    qApp->installEventFilter(this);
  }
  ~ReportWindowDriver() override { qApp->removeEventFilter(this); }

  // The windows seen, as they were when shown.
  int shown = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* window = qobject_cast<BugReporter*>(watched)) {
        ++shown;
        QTimer::singleShot(0, window, [this, window] { action(*window); });
      }
    return false;
  }

 private:
  std::function<void(BugReporter&)> action;
};
