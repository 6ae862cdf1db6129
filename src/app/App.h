#pragma once
#include <QApplication>
#include <memory>

class MainWindow;

// The application object: owns the main window and, as it fills, the device
// registry and the communication timer.
class App : public QApplication {
  Q_OBJECT
 public:
  App(int& argc, char** argv);
  ~App() override;

  // The start-up sequence; false when the program must not go on.
  bool Event_Open();

  MainWindow* mainWin = nullptr;

 private:
  std::unique_ptr<MainWindow> ownedMainWin;
};

App* theApp();
