#pragma once
#include <QApplication>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Korvel;
class MainWindow;
class KVCUSBCommTimer;
class AboutWindow;
class PreferenceWindow;
class RenameWindow;
struct HidDeviceInfo;

// The application object: owns the device registry, the main window and the
// 2 ms communication timer that drives every device.
class App : public QApplication {
  Q_OBJECT
 public:
  static constexpr int kMajorVersion = 3;
  static constexpr int kMinorVersion = 2;
  static constexpr int kBugVersion = 1;
  static constexpr int NonReleaseVersion = 849;
  static constexpr int StageCode = KORVEL_STAGE_CODE;
  static constexpr int kFinalStage = 3;
  static const QString ShortVersion;
  static QString LongVersion();

  App(int& argc, char** argv);
  ~App() override;

  // Application events.
  bool Event_Open();
  void Event_Activate();
  void Event_Deactivate();
  bool Event_CancelClose();
  void Event_OpenDocument(const QString& file);
  bool Event_UnhandledException(const std::exception* error);

  // Registry and discovery.
  QList<std::shared_ptr<Korvel>> connectedKorvels;
  std::shared_ptr<Korvel> GetKVByID(const QString& id) const;
  std::shared_ptr<Korvel> selectedKV() const { return mselectedKV; }
  void setSelectedKV(const std::shared_ptr<Korvel>& kv) { mselectedKV = kv; }
  void SelectKorvel(const std::shared_ptr<Korvel>& kv);
  void FindUnconnectedKorvels();
  bool IsKorvelConnected(const QString& path) const;
  // A bootloader device never opens its transport, so no failed read tells
  // of its leaving: discovery, which sees the bus, closes and removes one
  // that is no longer enumerated.
  void RemoveGoneBootloaders(const std::vector<HidDeviceInfo>& found);
  void RemoveKorvel(const std::shared_ptr<Korvel>& kv);
  void DestroyKVList();
  void RebuildList();
  void KVDetectionDisable() { kvDetectEnable = false; }
  void KVDetectionEnable() { kvDetectEnable = true; }
  bool detectionEnabled() const { return kvDetectEnable; }
  QString kvListString() const;

  // Simulated devices.
  void LoadBundledSimKorvels();
  void LoadSimulatedKorvel(const QString& file);

  // The 2 ms tick and its traffic test.
  void USBCommManager();
  bool CheckPendingComms() const;
  // Starts the communication timer (the last start-up step).
  void startCommTimer();
  // The scheduler as before its first tick: first turn to index 0, scan at once.
  void RestartCommSchedule() {
    kvIndex = 0;
    detectWait = 0;
  }

  void Quit();
  double GetApplicationRunTime() const;
  // The text of Resources/menuNameIconMap.json, read once; empty when unreadable.
  QString menuNameIconMap();

  // Where a Korvel Control of another process would show itself; false when one runs.
  static bool SafeToRun();
  void SetupApplicationFolders();

  // The menu cache folder; created at start-up when missing.
  QString cacheFolderItem;
  QString supportFolder;

  // Menu commands (AppMenuCommands.cpp) ---------------------------------------
  // One handler per application item of the menu bar, bound by item name;
  // each returns whether the command was handled. The device commands act on
  // selectedKV() and do nothing without one.
  virtual bool _CheckForUpdates_Action();
  virtual bool _FileQuit_Action();
  virtual bool _GetInfo_Action();
  virtual bool _GetSoftwareUpdates_Action();
  virtual bool _LoadKorvelSettingsfromFile_Action();
  virtual bool _LoadSimulated_Action();
  virtual bool _MenuItemAbout_Action();
  virtual bool _MI_GetSupport_Action();
  virtual bool _MI_TaviMagic_Action();
  virtual bool _MI_OpenConsoleWin_Action();
  virtual bool _MI_SetDefaults_Action();
  virtual bool _MI_ShowFramepicker_Action();
  virtual bool _OpenPrefWin_Action();
  virtual bool _RebuildListMenuItem_Action();
  virtual bool _Rename_Action();
  virtual bool _SaveKorvelSettingstoFile_Action();
  virtual bool _UpdateSoftware_Action();
  // Binds the 17 item names above to their handlers (the menu bar calls it
  // when it is built).
  void _ApplicationAddMenuHandlers();
  // Starts Framepicker for the selected device, or stops it, and titles the
  // toolbar button and the menu item after it. button is the toolbar's
  // "ScreenSelectTB" item (found by name when null).
  void FramepickerSwitch(class QAction* button);
  // ---- end of menu commands ----------------------------------------------------

  MainWindow* mainWin = nullptr;
  AboutWindow* aboutWin = nullptr;
  PreferenceWindow* prefWin = nullptr;
  RenameWindow* renameWin = nullptr;

 protected:
  bool notify(QObject* receiver, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Start-up steps that belong to other subsystems, in their start-up order.
  void startupServices();
  void startupLateServices();
  void quitSelectionHelper();
  bool firmwareWindowVisible() const;

  bool kvDetectEnable = true;
  std::shared_ptr<Korvel> mselectedKV;
  std::unique_ptr<MainWindow> ownedMainWin;
  std::unique_ptr<KVCUSBCommTimer> usbCommTimer;
  std::optional<QString> menuNameIconMapText;
  double startTime = 0;
  // Kept between ticks: whose turn is next, and idle ticks left before a scan.
  int kvIndex = 0;
  int detectWait = 0;
  bool inTick = false;
};

App* theApp();
