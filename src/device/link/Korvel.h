#pragma once
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// The panel and the two windows are the host's types (KorvelHost.h): the
// device keeps guarded pointers to them and never looks into them.
class ConsoleWindow;
class InfoWindow;
class KVControl;
class KVHID;
class KVMenu;
class MenuContainer;
class Tavi;

// One device the program drives: a Korvel on USB, or a simulated one loaded
// from a file (no transport, no running link). It holds the device's identity,
// the state of its link, the description it reported (menus and controls),
// the two outgoing queues, its transport, its screen-selection state, its
// panel and its two windows.
//
// Device objects are shared: the registry, the main window and the firmware
// update hold std::shared_ptr<Korvel>; everything the device owns refers back
// to it weakly or by plain pointer.
class Korvel : public std::enable_shared_from_this<Korvel> {
 public:
  // ---- Link states (commControlState) ------------------------------------
  enum LinkState : qint64 {
    kStateNotStarted = 0,
    kStateIdle = 1,
    kStateAskVantorHeader = 2,
    kStateWaitVantorHeader = 3,
    kStateAskSystemInfo = 4,
    kStateWaitSystemInfo = 5,
    kStateAskHeader = 6,
    kStateWaitHeader = 7,
    kStateAskVersion = 8,
    kStateWaitVersion = 9,
    kStateAskMenuCount = 10,
    kStateWaitMenuCount = 11,
    kStateAskMenuHeader = 12,
    kStateWaitMenuHeader = 13,
    kStateNextControlDef = 14,
    kStateAskControlDef = 15,
    kStateWaitControlDef = 16,
    kStateAskValListItem = 17,
    kStateWaitValListItem = 18,
    kStateAskControlValue = 19,
    kStateWaitControlValue = 20,
    kStateRefresh = 21,
    kStateWaitRefresh = 22,
    kStateAskTaviStatus = 23,
    kStateWaitTaviStatus = 24,
    kStateAskControlString = 26,
    kStateWaitControlString = 27,
    kStateAskRenameHeader = 28,
    kStateWaitRenameHeader = 29,
    kStateAskInitialTavi = 44,
    kStateWaitInitialTavi = 45,
    kStateReadMenuCache = 46,
    kStateSendUserChange = 47,
    kStateWaitUserChange = 48,
    kStateSendBatchChange = 49,
    kStateWaitBatchChange = 50,
    kStateClosed = 51,
    kStateFirmware = 52,
  };

  // Link timing classes (USBCommVersion).
  enum TimingClass : qint64 {
    kTimingOther = 0,
    kTimingPid2050 = 1,
    kTimingKorvel2 = 2,
    kTimingSimulated = 3,
    kTimingPid2048 = 4,
    kTimingKernelGood = 5,
    kTimingEnhanced = 6,
    kTimingKBoot = 8,
    kTimingKorvel3 = 9,
  };

  // korvelStatus
  static constexpr qint64 kStatusAlive = 0;
  static constexpr qint64 kStatusReadingCache = 1;
  static constexpr qint64 kStatusClosed = 2;

  // interfaceStatus
  static constexpr qint64 kInterfaceNotBuilt = 0;
  static constexpr qint64 kInterfaceBuilt = 1;
  static constexpr qint64 kInterfaceClosed = 3;

  static constexpr int kControlSlots = 256;
  // Control numbers the link walks and refreshes; 201 to 255 are no controls
  // (252 to 255 are layout codes).
  static constexpr qint64 kHighestControlNumber = 200;
  // The longest frame a report carries, and the largest block that fits it.
  static constexpr int kMaxFrameLength = 64;
  static constexpr int kMaxBlockLength = 62;
  // Set-value and set-string blocks are sent whole, zero padding included.
  static constexpr int kSetControlBlockLength = 40;
  static constexpr int kMaxSetStringBytes = 37;
  static constexpr int kMaxNameBytes = 38;
  // The five letters of the pause block: not sent, it spends one link tick.
  static const QByteArray kPauseBlock;

  // The co-processor header record: three 64-bit members 16 bytes apart. Kept
  // for its layout; the header reply is taken as three texts instead.
  struct VantorHeaderStruct {
    quint64 serialNumber = 0;
    quint64 reserved0 = 0;
    quint64 swVersion = 0;
    quint64 reserved1 = 0;
    quint64 hwVersion = 0;
    quint64 reserved2 = 0;
    // The big-endian byte form swaps each member; the little-endian form keeps them.
    QByteArray StringValue(bool littleEndian) const;
  };
  static_assert(sizeof(VantorHeaderStruct) == 48);

  // ---- Fields, in declaration order --------------------------------------

  // Slot n holds the control numbered n; an empty slot means no such control.
  std::array<std::shared_ptr<KVControl>, kControlSlots> KVControls{};
  // Menus in the order asked for: index m holds the menu asked for as number m.
  std::vector<std::shared_ptr<KVMenu>> KVMenus;
  // -1 nothing to report; while not -1 the device list shows "Starting Up".
  qint64 bootProgress = -1;
  // 0 alive, 1 reading the menu cache, 2 closed: while not 0 reports are
  // dropped and queued messages discarded unsent.
  qint64 korvelStatus = kStatusAlive;
  bool cachedMenu = false;
  qint64 commControlState = kStateNotStarted;
  qint64 commCountIn = 0;
  qint64 commCountOut = 0;
  bool commEnabled = false;
  // Pacing class (4, 2 or 1); above 2 every tick adds rest ticks.
  qint64 commPeriod = 1;
  // Coming ticks on which the link only counts down.
  qint64 commSkip = 0;
  qint64 controlDefReqNum = 0;
  qint64 controlValListItemReqNum = 0;
  qint64 debugCommCycleCount = 0;
  QPointer<InfoWindow> GetInfoWindow;
  bool hasVantor = false;
  QString hwVersion;
  bool inKernel = false;
  // 0 not built, 1 built, 3 closed.
  qint64 interfaceStatus = kInterfaceNotBuilt;
  bool kboot = false;
  QString kernelFast;
  QString kernelVersion = QStringLiteral("N/A");
  qint64 loadTimeStartTicks = 0;
  QPointer<MenuContainer> menuContainer;
  quint8 menuCount = 0;
  qint64 menuRefreshControlIndex = 0;
  qint64 menuReqNumber = 0;
  qint64 menuSelected = 0;
  QList<QByteArray> messageQueue;
  QString modelName;
  QString modelNumber;
  QPointer<ConsoleWindow> myConsoleWindow;
  std::shared_ptr<KVHID> myHID;
  std::shared_ptr<Tavi> myTavi;
  QString name = QStringLiteral("Loading\u2026");
  quint8 protocolVersion = 0;
  VantorHeaderStruct vantorHeader;
  QString vantorHWVersion;
  QString vantorSerialNumber;
  QString vantorSWVersion;
  qint64 sendWaitCycles = 0;
  QString serialNumber;
  qint64 setControlNumber = 0;
  bool simulated = false;
  QString swVersion;
  qint64 USBCommVersion = kTimingOther;
  QList<QByteArray> userSetControlQueue;

  // ---- Class-table operations, in order ----------------------------------

  explicit Korvel(std::shared_ptr<KVHID> transport = nullptr);
  virtual ~Korvel();
  Korvel(const Korvel&) = delete;
  Korvel& operator=(const Korvel&) = delete;

  // One link tick (the 2 ms communication timer).
  virtual void KVCommControl();
  // Checksum of a received frame, over bytes 0 to L - 2 where L is byte 0.
  static quint8 CalculateChecksum(const QByteArray& block);
  virtual void ClearUserSetCntlQueue();
  // Ends the link and tears down transport, panel and windows; with
  // removeFromRegistry the device also leaves the registry (not while it is
  // the device under firmware update).
  virtual void Close(bool removeFromRegistry);
  virtual void GetControl();
  // The name of the control's current value in its value list (device model).
  virtual QString GetControlString(qint64 controlNumber);
  virtual void GetInfo();
  virtual void GetUpdates();
  // Queues the request that sends the device into its firmware loader.
  virtual void GoToKernel();
  // The read step: true when a report was read and dispatched.
  virtual bool HIDManager();
  // The tick of a device in NXP's Kinetis bootloader.
  virtual void KBootCommControl();
  // True when the firmware loader is recent enough for the faster update timing.
  virtual bool KernelVersionGood();
  // Menu cache files (device model); false when the file could not be read or written.
  // A cache read for a real device (simulatedDevice false) that fails, is broken
  // or yields no menus deletes the file, empties the description and sets the
  // link back to discovery (state 10) with korvelStatus 0: the link step must
  // then neither build the panel nor enter state 21.
  virtual bool MenuCacheRead(const QString& file, bool simulatedDevice);
  virtual bool MenuCacheWrite(const QString& file);
  virtual void OpenConsole();
  virtual void OpenRenameWindow();
  // The send step: true when the tick was spent on the queue.
  virtual bool PopMsgQueue();
  // Checks one received report and dispatches it.
  virtual void ReceiveData(const QByteArray& report);
  virtual void Rename(const QString& newName);
  virtual void ResumeOperation();
  virtual void Selected(bool selected);
  // Queues the first n bytes of block (zero-padded), or the whole block when
  // n <= 0. awaitsAnswer says whether the device answers the message; left
  // out, the idle message [1] and console text [98] await none, all else one.
  virtual void SendKVMsg(qint64 n, const QByteArray& block, std::optional<bool> awaitsAnswer = std::nullopt);
  // Frames and writes the first n bytes of block (the whole block when
  // n <= 0) at once, ahead of both queues, awaiting no answer: for a request
  // after which the device leaves the bus, so that no tick is needed to send
  // it. False, with a log line, when nothing was written (simulated or closed
  // device, no transport, a block too long for a report, a write error).
  bool WriteKVMsgNow(qint64 n, const QByteArray& block);
  virtual void SendConsoleCommand(const QString& text);
  // Queues the screen-selection status request.
  virtual void SendTaviSelectionReq();
  virtual void SetAllToDefault();
  // Queues a set-value block (when value is given) or a set-string block.
  virtual void SetControl(qint64 controlNumber, std::optional<qint64> value,
                          std::optional<QString> valueString, qint64 mode);
  virtual void SettingsLoad();
  virtual void SettingsSave();
  // False when the file gave no device (unreadable, broken, or cut short); the
  // caller then drops the device instead of starting it.
  virtual bool SimulatorLoad(const QString& file, bool keepIdentity);
  virtual void SimulatorSave(const QString& file = QString());
  // Chooses the timing class, makes the panel and opens the transport.
  virtual void Startup();
  // The same without the panel, for a harness that drives the link alone:
  // the description is still read whole, only no widgets are built from it.
  void StartupWithoutPanel();
  virtual void UpdateSoftware(const QString& file = QString());

  // ---- Computed properties (device model) --------------------------------

  // The run-time identifier, made by the constructor.
  QString id() const;
  // The device description JSON.
  nlohmann::ordered_json JSON() const;
  void SetJSON(const nlohmann::ordered_json& description);

  // ---- Internal operations ------------------------------------------------

  // Panel builder (control interface).
  void BuildInterface();
  // One control's widget at the layout cursor (x, y), on the page of the menu
  // at menuIndex; moves x past the widget.
  void BuildInterfaceControl(qint64& x, qint64& y, qint64 menuIndex, qint64 controlNumber, qint64 controlPUI);

  // Field readers of a received message, bounded by its frame: a field that
  // would reach the checksum byte or the end of the block is not read. Each
  // gives the index after what it read, or 0 when the field does not fit
  // (out then keeps what was read, for a text the bytes up to the limit).
  static qint64 GetByte(qint64 index, const QByteArray& block, quint8& out);
  static qint64 GetShort(qint64 index, const QByteArray& block, qint16& out);
  static qint64 GetString(qint64 index, const QByteArray& block, QString& out);
  // The index of a message's checksum byte, bounded by the block: fields lie before it.
  static qint64 FrameFieldsEnd(const QByteArray& block);

  // Moves the oldest user block to messageQueue; true when one moved.
  bool PopUserSetCntlQueue();
  // The dispatcher: one good message, chosen by its command byte.
  void ParseIncoming(quint8 command, const QByteArray& message);
  void vantorMessageHandler(const QByteArray& frame);
  // The position of the next control to refresh, from start on; 0 past the end.
  static qint64 GetNextMenuRefreshIndex(qint64 start, const std::vector<qint64>& controlNumbers);
  // One tick of a wait state whose request state is requestState.
  void WaitUntilTryingTo(qint64 requestState);

  // The menu cache file of this kind of device (model, software and hardware
  // version), in the application's cache folder.
  QString MenuCacheFileName() const;
  QString MenuCacheFilePath() const;
  // True when this device is the one whose firmware is being updated.
  bool IsUnderFirmwareUpdate() const;

  // The tick counter (60 ticks a second) that loadTimeStartTicks and the
  // discovery log line use.
  static qint64 Ticks();

 private:
  // State steps of the link state machine.
  void StateStep();
  void StepRequest(qint64 nextState, const QByteArray& request, const QString& logLine);
  void StepNextControlDef();
  void StepReadMenuCache();
  void StepRefresh();
  void StepTaviStatus();
  void StepPopUserChange(qint64 nextState);
  void CompleteDiscovery();
  void PollFramepicker();
  // Marks the awaited answer as given up on (a wait that timed out).
  void ForgetOutstandingAnswer();

  // Identification replies.
  void HandleUnsupported(const QByteArray& message);
  void HandleProtocolVersion(const QByteArray& message);
  void HandleHeader(const QByteArray& message);
  void HandleVersion(const QByteArray& message);
  void HandleRenameAck();
  // Description replies.
  void HandleMenuCount(const QByteArray& message);
  void HandleMenuHeader(const QByteArray& message);
  void HandleControlDef(const QByteArray& message);
  void HandleValListItem(const QByteArray& message);
  // Value and string replies.
  void HandleValue(const QByteArray& message);
  void HandleString(const QByteArray& message);
  void ConfirmControl(quint8 controlNumber);
  // The control in slot controlNumber, or none (also for numbers outside 0 to 255).
  std::shared_ptr<KVControl> ControlAt(qint64 controlNumber) const;
  void RefreshWidgets(const std::shared_ptr<KVControl>& control);
  // After a refresh or an echo: batchState (47 or 49; 0 for none) while user
  // blocks wait, else the status query of a Tavi device, else the next refresh.
  qint64 NextStateAfterRefresh(qint64 batchState) const;
  // Firmware, kernel header, control block, console.
  void HandleFirmwareAck(quint8 command, const QByteArray& message);
  void HandleKernelHeader(const QByteArray& message);
  void HandleControlBlock(const QByteArray& message);
  void HandleConsoleText(const QByteArray& message);

  // Logs a message whose fields run past the received frame and drops it.
  void LogShortMessage(quint8 command, const QByteArray& message);
  // The frame a block is written in: length byte, block, checksum.
  static QByteArray Frame(const QByteArray& block);
  // The largest block this device's reports carry.
  qint64 MaxBlockLength() const;

  // Startup's steps; the panel only when withPanel.
  void Start(bool withPanel);
  // Makes the hidden panel in the main window.
  void MakePanel();

  // Parallel to messageQueue: whether each queued message awaits an answer.
  QList<bool> messageAwaitsAnswer;
  // Time-outs counted when the description began to be asked for; more at
  // its end means a reply may have landed in the wrong place.
  qint64 discoveryTimeOutsAtStart = 0;
  // A tick that arrives while a step runs (a nested event loop) returns at once.
  bool tickRunning = false;
  QString mid;
  // private and unused: kept for the class's layout
  bool hidWriteError = false;
  qint64 pauseCycleCount = 0;
  qint64 pauseCycles = 0;

 public:
  // Wait bookkeeping (private in spirit; tests read it).
  qint64 waitCycleCount = 0;
  qint64 waitCycleTime = 0;
  qint64 waitCycleTimeOut = 0;
  qint64 waitCycleTimeOutCount = 0;
};
