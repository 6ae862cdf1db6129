#include "App.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>

#include "IdleAccessibility.h"
#include "KVCUSBCommTimer.h"
#include "MainMenu.h"
#include "MainWindow.h"
#include "core/HalvCore.h"
#include "core/HalvCoreGUI.h"
#include "core/MenuEnhancer.h"
#include "core/PrefManager.h"
#include "core/WindowMenuManager.h"
#include "crash_report/BugReporter.h"
#include "device/link/KVHID.h"
#include "device/link/Korvel.h"
#include "firmware/kbootModule.h"
#include "platform/CrashHandOver.h"
#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/Hid.h"
#include "platform/Paths.h"
#include "platform/ProcessList.h"
#include "platform/SystemLog.h"
#include "selection_link/FramepickerIPC.h"
#include "update/UpdaterEngine.h"
#include "windows/LoadSoftwareWindow.h"

namespace {
App* g_app = nullptr;

constexpr char kProcessName[] = "Korvel Control";
const QString kPrefFileName = QStringLiteral("com.ostrand-broadcast.korvel-control");
const QString kCacheFolderName = QStringLiteral("com.ostrand-broadcast.korvel-control");
constexpr int kMillisecondsPerScan = 1000;

// The product strings of the device family and of its bootloader, in test order.
const QStringList kAcceptedProducts = {
    QStringLiteral("Korvel"),          QStringLiteral("Korvel 2.0"),
    QStringLiteral("Korvel 3.0"),      QStringLiteral("Korvel Enhanced"),
    QStringLiteral("Kinetis Bootloader")};

bool isAcceptedProduct(const QString& product) {
  for (const QString& accepted : kAcceptedProducts)
    if (product.compare(accepted, Qt::CaseInsensitive) == 0) return true;
  return false;
}

double nowSeconds() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

// The file's POSIX permission bits as a number (0o644 is 420); 0 when it cannot be read.
int posixMode(const QString& file) {
  struct stat st {};
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return 0;
  return int(st.st_mode & 07777);
}

bool endsWithSim(const QString& name) {
  return name.right(4).compare(QStringLiteral(".sim"), Qt::CaseInsensitive) == 0;
}
}  // namespace

const QString App::ShortVersion = QStringLiteral("3.2.1");

QString App::LongVersion() {
  return QStringLiteral("Korvel Control %1 (%2)").arg(ShortVersion).arg(NonReleaseVersion);
}

App* theApp() { return g_app; }

App::App(int& argc, char** argv) : QApplication(ChooseEventDispatcher(argc), argv) {
  RestoreEventLoopEnvironment();
  // The menu bar stays in the main window (MainMenu turns the desktop's
  // global menu off); said before the bar is made, Qt does not ask the
  // session bus whether the desktop has a global menu at all.
  setAttribute(Qt::AA_DontUseNativeMenuBar);
  IdleAccessibility::install();
  g_app = this;
  SystemLog::open(QString::fromLatin1(kProcessName));
  Dialogs::installFromEnvironment();
  setQuitOnLastWindowClosed(false);
  // Every end of the event loop passes here once: the Quit sequence's exit,
  // a quit request of the desktop, any other exit. A quit request that a
  // window refuses ends nothing and runs nothing.
  connect(this, &QCoreApplication::aboutToQuit, this, [this] { Event_CancelClose(); });
}

App::~App() {
  usbCommTimer.reset();
  connectedKorvels.clear();
  mselectedKV.reset();
  ownedMainWin.reset();
  g_app = nullptr;
}

bool App::Event_Open() {
  startTime = nowSeconds();
  BugReporter::init();
  HalvCore::programName = QString::fromLatin1(kProcessName);
  HalvCore::logLevel = StageCode == kFinalStage ? 3 : 1;
  HalvCore::Log(1, QStringLiteral("App.Open()"));

  if (!SafeToRun()) {
    Dialogs::instance().messageBox(
        QString(),
        QStringLiteral("Sorry, Korvel Control can't launch,  another instance is already running."),
        {}, 0, Dialogs::Icon::Stop);
    Quit();
    return false;
  }

  SetupApplicationFolders();
  PrefManager::SetLongVersion(LongVersion());
  PrefManager::InitPrefs(kPrefFileName);
  startupServices();

  ownedMainWin = std::make_unique<MainWindow>();
  mainWin = ownedMainWin.get();
  mainWin->show();

  UpdaterEngine::Init(StageCode == kFinalStage ? UpdaterEngine::ReleaseFeedURL()
                                               : UpdaterEngine::BetaFeedURL(),
                      QString());

  if (PrefManager::GetPref(QStringLiteral("LoadSimulatedOnOpen"))
          .compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
    LoadBundledSimKorvels();
    mainWin->UpdateKVList();
  }

  startupLateServices();
  startCommTimer();
  return true;
}

void App::startCommTimer() {
  usbCommTimer = std::make_unique<KVCUSBCommTimer>([this] { USBCommManager(); });
}

bool App::SafeToRun() {
  static const QStringList kNames = {QStringLiteral("KORVEL PC.EXE"), QStringLiteral("KORVELPC.EXE"),
                                     QStringLiteral("KORVEL CONTROL")};
  const qint64 self = ProcessList::ownPid();
  // Another user's program of the same name is no concern of ours; the list
  // holds only this user's.
  for (const ProcessList::Process& process : ProcessList::ofThisUser()) {
    if (process.pid == self) continue;
    if (kNames.contains(process.name.toUpper())) return false;
  }
  return true;
}

void App::SetupApplicationFolders() {
  QDir data(Paths::applicationDataFolder());
  const QString company = data.filePath(QStringLiteral("Ostrand Broadcast"));
  QDir().mkpath(company);
  supportFolder = QDir(company).filePath(QStringLiteral("Korvel Control"));
  QDir().mkpath(supportFolder);
  cacheFolderItem = QDir(Paths::cacheFolder()).filePath(kCacheFolderName);
  QDir().mkpath(cacheFolderItem);
}

void App::Quit() {
  KVDetectionDisable();
  quitSelectionHelper();
  DestroyKVList();
  if (mainWin) {
    // The window's own close would run the quit sequence again.
    mainWin->appQuitting = true;
    mainWin->close();
  }
  exit(0);
}

double App::GetApplicationRunTime() const { return nowSeconds() - startTime; }

QString App::menuNameIconMap() {
  if (!menuNameIconMapText) {
    QFile file(QDir(Paths::resourceFolder()).filePath(QStringLiteral("menuNameIconMap.json")));
    menuNameIconMapText = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  return *menuNameIconMapText;
}

// ---- Application events ------------------------------------------------

void App::Event_Activate() {
  HalvCoreGUI::AppIsActive = true;
  if (mainWin && mainWin->isHidden() && !firmwareWindowVisible()) mainWin->Show();
  HalvCore::Log(1, QStringLiteral("App.Activate()"));
}

void App::Event_Deactivate() { HalvCoreGUI::AppIsActive = false; }

bool App::Event_CancelClose() {
  KVDetectionDisable();
  quitSelectionHelper();
  return false;
}

void App::Event_OpenDocument(const QString& file) {
  if (!endsWithSim(QFileInfo(file).fileName())) return;
  LoadSimulatedKorvel(file);
  if (mainWin) mainWin->UpdateKVList();
}

void App::startupServices() {
  FramepickerIPC::Init();
  MenuEnhancer::Init(menuNameIconMap());
  WindowMenuManager::Init(MainMenu::Menu(QStringLiteral("WindowMenu")));
}

void App::startupLateServices() { kbootModule::Init(); }

void App::quitSelectionHelper() { FramepickerIPC::QuitSelectionHelperApp(); }
bool App::firmwareWindowVisible() const {
  const LoadSoftwareWindow* window = LoadSoftwareWindow::existing();
  return window && window->isVisible();
}

bool App::Event_UnhandledException(const std::exception* error) {
  return BugReporter::UnhandledException(error);
}

bool App::notify(QObject* receiver, QEvent* event) {
  // Every event handler, the tick included, ends an escaped error in the
  // crash reporter rather than in std::terminate.
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    Event_UnhandledException(&error);
  } catch (...) {
    Event_UnhandledException(nullptr);
  }
  return false;
}

bool App::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::FileOpen:
      Event_OpenDocument(static_cast<QFileOpenEvent*>(e)->file());
      return true;
    case QEvent::ApplicationActivate:
      Event_Activate();
      break;
    case QEvent::ApplicationDeactivate:
      Event_Deactivate();
      break;
    default:
      break;
  }
  return QApplication::event(e);
}

// ---- Communication scheduler ---------------------------------------------

void App::USBCommManager() {
  // A step that opens a modal box runs a nested event loop, which would
  // deliver ticks inside this one; those return at once.
  // Nor does it run while a crash report is open: the program is ending,
  // and a fault that repeats each tick must not end it before the report.
  if (inTick || CrashHandOver::reportInProgress()) return;
  inTick = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{inTick};

  if (!connectedKorvels.isEmpty()) {
    QString selectedId;
    if (const std::shared_ptr<Korvel> selected = mselectedKV; selected && selected->commEnabled) {
      selectedId = selected->id();
      selected->KVCommControl();
    }
    if (connectedKorvels.isEmpty()) return;
    if (kvIndex > connectedKorvels.size() - 1) kvIndex = 0;
    const std::shared_ptr<Korvel> turn = connectedKorvels[kvIndex];
    if (turn->commEnabled && turn->id().compare(selectedId, Qt::CaseInsensitive) != 0)
      turn->KVCommControl();
    ++kvIndex;
  }

  if (CheckPendingComms()) return;
  if (kvDetectEnable && detectWait <= 0) {
    FindUnconnectedKorvels();
    detectWait = kMillisecondsPerScan / (usbCommTimer ? usbCommTimer->period()
                                                      : KVCUSBCommTimer::kCommTimerPeriodMs);
  }
  --detectWait;
}

bool App::CheckPendingComms() const {
  for (const std::shared_ptr<Korvel>& kv : connectedKorvels) {
    // A closed device (one the firmware update keeps after its loss) has no
    // traffic: nothing it holds will be sent or answered.
    if (kv->korvelStatus == Korvel::kStatusClosed) continue;
    if (!kv->messageQueue.isEmpty()) return true;
    if (kv->myHID && kv->myHID->inReadWait()) return true;
  }
  return false;
}

// ---- Registry and discovery ------------------------------------------------

void App::FindUnconnectedKorvels() {
  const std::vector<HidDeviceInfo> found = HidBackend::instance().enumerate();
  RemoveGoneBootloaders(found);
  if (found.empty()) return;
  const qsizetype before = connectedKorvels.size();
  bool created = false;
  for (const HidDeviceInfo& info : found) {
    if (!isAcceptedProduct(info.productString)) continue;
    if (IsKorvelConnected(info.path)) continue;
    auto kv = std::make_shared<Korvel>(std::make_shared<KVHID>(info));
    connectedKorvels.append(kv);
    created = true;
    kv->Startup();
  }
  if (!created) return;
  HalvCore::Log(1, QStringLiteral("Found %1 New Korvel(s).").arg(connectedKorvels.size() - before));
  if (mainWin) mainWin->UpdateKVList();
}

void App::RemoveGoneBootloaders(const std::vector<HidDeviceInfo>& found) {
  // Close(true) takes the device out of the registry: walk a copy.
  const QList<std::shared_ptr<Korvel>> devices = connectedKorvels;
  for (const std::shared_ptr<Korvel>& kv : devices) {
    // Only a bootloader device goes unopened; one the firmware update has
    // taken is the update's to end (it closes every device once the
    // co-processor is programmed, and rebuilds the list when it is left).
    if (!kv->kboot || !kv->myHID || kv->korvelStatus == Korvel::kStatusClosed ||
        kv->commControlState == Korvel::kStateFirmware)
      continue;
    const auto properties = kv->myHID->usbProperties();
    const QString path = properties ? properties->value(QStringLiteral("path")) : QString();
    // Its path counts only while a bootloader is still found there: the
    // device it becomes after its reset may come back on the same path.
    const bool present = std::any_of(found.begin(), found.end(), [&](const HidDeviceInfo& info) {
      return !path.isEmpty() && info.path.compare(path, Qt::CaseInsensitive) == 0 &&
             info.productString.compare(kv->myHID->productString(), Qt::CaseInsensitive) == 0;
    });
    if (present) continue;
    HalvCore::Log(1, QStringLiteral("FindUnconnectedKorvels(): ") + kv->name + QStringLiteral(" has left the bus."));
    kv->Close(true);
  }
}

bool App::IsKorvelConnected(const QString& path) const {
  if (path.isNull()) return false;
  for (const std::shared_ptr<Korvel>& kv : connectedKorvels) {
    // A closed object holds its old path; the device that comes back on that
    // path (the kernel reuses the first free hidraw minor) is new to us.
    if (!kv->myHID || kv->korvelStatus == Korvel::kStatusClosed) continue;
    const auto properties = kv->myHID->usbProperties();
    if (!properties || !properties->contains(QStringLiteral("path"))) continue;
    if (properties->value(QStringLiteral("path")).compare(path, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

std::shared_ptr<Korvel> App::GetKVByID(const QString& id) const {
  for (const std::shared_ptr<Korvel>& kv : connectedKorvels)
    if (kv->id().compare(id, Qt::CaseInsensitive) == 0) return kv;
  return nullptr;
}

void App::RemoveKorvel(const std::shared_ptr<Korvel>& kv) {
  if (!kv) return;
  HalvCore::Log(1, QStringLiteral("RemoveKorvel(): ") + kv->name);
  if (mselectedKV && mselectedKV->id().compare(kv->id(), Qt::CaseInsensitive) == 0) {
    HalvCore::Log(1, QStringLiteral("RemoveKorvel(): Was selected!"));
    mselectedKV.reset();
  }
  for (qsizetype i = connectedKorvels.size() - 1; i >= 0; --i) {
    if (connectedKorvels[i]->id().compare(kv->id(), Qt::CaseInsensitive) != 0) continue;
    // Keep the device alive until this call returns: the caller may be its own link step.
    const std::shared_ptr<Korvel> keep = connectedKorvels.takeAt(i);
    HalvCore::Log(1, QStringLiteral("RemoveKorvel(): Removed!"));
    if (mainWin) mainWin->UpdateKVList();
    return;
  }
}

void App::SelectKorvel(const std::shared_ptr<Korvel>& kv) {
  if (!kv || kv == mselectedKV) return;
  if (mselectedKV) mselectedKV->Selected(false);
  mselectedKV = kv;
  kv->Selected(true);
}

void App::DestroyKVList() {
  if (connectedKorvels.isEmpty()) return;
  mselectedKV.reset();
  if (mainWin) mainWin->DeleteAllRows();
  // Close(false) leaves the registry alone, so the walk meets every device once.
  const QList<std::shared_ptr<Korvel>> devices = connectedKorvels;
  for (const std::shared_ptr<Korvel>& kv : devices) kv->Close(false);
  connectedKorvels.clear();
}

void App::RebuildList() {
  if (mainWin) {
    for (const char* item : {"SaveSettings", "LoadSettings", "ScreenSelectTB", "Info"})
      mainWin->EnableToolItem(QString::fromLatin1(item), false);
  }
  KVDetectionDisable();
  DestroyKVList();
  FindUnconnectedKorvels();
  KVDetectionEnable();
}

QString App::kvListString() const {
  QString text;
  for (const std::shared_ptr<Korvel>& kv : connectedKorvels)
    text += kv->modelNumber + QLatin1Char(' ') + kv->swVersion + QLatin1Char('\r');
  return text;
}

// ---- Simulated devices -----------------------------------------------------

void App::LoadBundledSimKorvels() {
  const QDir simFiles(QDir(Paths::resourceFolder()).filePath(QStringLiteral("SimFiles")));
  if (!simFiles.exists()) {
    Dialogs::message(QStringLiteral(
        "Error loading simulated Korvels, ''SimFiles'' folder does not exist."));
    return;
  }
  // Hidden files are not listed without QDir::Hidden.
  const QFileInfoList entries = simFiles.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& entry : entries)
    if (endsWithSim(entry.fileName())) LoadSimulatedKorvel(entry.absoluteFilePath());
}

void App::LoadSimulatedKorvel(const QString& file) {
  if (file.isEmpty()) return;
  // Below 0o400 neither the owner-read bit nor a higher one is set.
  const int mode = posixMode(file);
  if (mode < 0400) {
    HalvCore::Log(3, QStringLiteral("permissions: ") + QString::number(mode));
    return;
  }
  auto kv = std::make_shared<Korvel>(nullptr);
  connectedKorvels.append(kv);
  bool loaded = false;
  try {
    loaded = kv->SimulatorLoad(file, false);
  } catch (const std::exception& error) {
    HalvCore::Log(3, QStringLiteral("LoadSimulatedKorvel(): ") + QString::fromLocal8Bit(error.what()));
  }
  if (!loaded) {
    // A file that gave no usable description leaves no half-made device behind.
    HalvCore::Log(3, QStringLiteral("LoadSimulatedKorvel(): ") + file + QStringLiteral(" gave no device."));
    connectedKorvels.removeAll(kv);
    return;
  }
  kv->simulated = true;
  kv->Startup();
}
