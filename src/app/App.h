#pragma once
#include <QApplication>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class Korvel;
class MainWindow;

// The application object: owns the device registry, the main window and the
// 2 ms communication timer that drives every device.
class App : public QApplication {
  Q_OBJECT
 public:
  App(int& argc, char** argv);
  ~App() override;

  // The start-up sequence; false when the program must not go on.
  bool Event_Open();

  // Registry, in the order devices were found or loaded.
  QList<std::shared_ptr<Korvel>> connectedKorvels;
  std::shared_ptr<Korvel> GetKVByID(const QString& id) const;
  std::shared_ptr<Korvel> selectedKV() const { return mselectedKV; }
  void FindUnconnectedKorvels();
  void LoadSimulatedKorvel(const QString& file);
  void RemoveKorvel(const std::shared_ptr<Korvel>& kv);
  void Quit();

  // The menu cache folder; created at start-up when missing.
  QString cacheFolderItem;
  // Discovery of new USB devices runs only while true.
  bool detectionEnabled = true;

  // The text of Resources/menuNameIconMap.json, read once; empty when unreadable.
  QString menuNameIconMap();

  static const QString ShortVersion;
  static constexpr int NonReleaseVersion = 849;

  MainWindow* mainWin = nullptr;

 private:
  std::shared_ptr<Korvel> mselectedKV;
  std::unique_ptr<MainWindow> ownedMainWin;
  std::optional<QString> menuNameIconMapText;
};

App* theApp();
