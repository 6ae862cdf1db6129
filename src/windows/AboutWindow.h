#pragma once
#include "SecondaryWindow.h"

class QLabel;
class QWidget;

// Who the program is: its icon, name, version and the maker's notice. The
// About command makes it when there is none; closing it releases it, so the
// next About command makes a new one. It never enters the Window menu.
class AboutWindow : public SecondaryWindow {
  Q_OBJECT
 public:
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 262;

  AboutWindow();

  QLabel* StaticText1 = nullptr;
  QWidget* KVIcon = nullptr;
  QLabel* AppNameStatic = nullptr;
  QLabel* VersionString = nullptr;

  // "Version 3.2.1 (v849)", with " Beta" for a build before the final stage.
  static QString VersionText(const QString& shortVersion, qint64 nonReleaseVersion, qint64 stageCode);

 protected:
  void Event_Close() override;

 private:
  void Event_Open();
  bool _CloseWindow_Action();
};
