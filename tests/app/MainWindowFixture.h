/*
 * Gives each test a main window, a device registry it can fill and a faked screen and input state.
 * A test puts devices into the registry with addDevice, then calls select, which refreshes the
 * list and picks the row. Commands that the window runs on a device are kept by name in call
 * order, so a test compares one list at its end. The App object is shared by the tests, so both
 * SetUp and TearDown clear its registry and selection.
 */
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <memory>

#include "AppTestSupport.h"
#include "app/App.h"
#include "app/KVListBox.h"
#include "app/MainMenu.h"
#include "app/MainToolbar.h"
#include "app/MainWindow.h"
#include "core/PrefManager.h"
#include "device/link/Korvel.h"
#include "device/link/Tavi.h"
#include "platform/InputState.h"
#include "platform/Screens.h"

// A device whose commands are recorded instead of opening windows and files.
// Selection and closing run as written.
class CommandDevice : public Korvel {
 public:
  void GetInfo() override { commands.append("GetInfo"); }
  void GetUpdates() override { commands.append("GetUpdates"); }
  void OpenConsole() override { commands.append("OpenConsole"); }
  void OpenRenameWindow() override { commands.append("OpenRenameWindow"); }
  void SettingsLoad() override { commands.append("SettingsLoad"); }
  void SettingsSave() override { commands.append("SettingsSave"); }
  // The path is dropped; a test sees that the command ran, not where it would have written.
  void SimulatorSave(const QString&) override { commands.append("SimulatorSave"); }
  void SetAllToDefault() override { commands.append("SetAllToDefault"); }
  void UpdateSoftware(const QString&) override { commands.append("UpdateSoftware"); }

  QStringList commands;
};

// The last three kinds each set one flag in addDevice. Real and RealWithTavi set none and differ
// only in myTavi.
enum class DeviceKind { Real, RealWithTavi, Simulated, Kernel, Bootloader };

// A main window of its own for each test, on one 1920 x 1080 screen, with an
// empty registry.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrefManager::InitPrefs(QStringLiteral("mainwindow-tests"));
    InputState::clearFake();
    Screens::setFake(QVector<Screens::Screen>{{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1050)}});
    app = theApp();
    app->connectedKorvels.clear();
    app->setSelectedKV(nullptr);
    window = std::make_unique<MainWindow>();
    // The app gets a plain pointer while the fixture keeps ownership, so TearDown has to clear it
    // before it destroys the window.
    app->mainWin = window.get();
    list = window->KVListBox;
  }

  void TearDown() override {
    app->setSelectedKV(nullptr);
    app->connectedKorvels.clear();
    app->mainWin = nullptr;
    window.reset();
    InputState::clearFake();
    Screens::setFake(std::nullopt);
  }

  // Only the registry changes here. The list shows the device after the next UpdateKVList, which
  // select runs itself.
  std::shared_ptr<CommandDevice> addDevice(const QString& name, DeviceKind kind = DeviceKind::Real,
                                           const QString& modelNumber = QStringLiteral("X1")) {
    auto kv = std::make_shared<CommandDevice>();
    kv->name = name;
    kv->modelNumber = modelNumber;
    kv->modelName = QStringLiteral("Korvel ") + modelNumber;
    kv->serialNumber = QStringLiteral("S100");
    kv->interfaceStatus = Korvel::kInterfaceBuilt;
    kv->simulated = kind == DeviceKind::Simulated;
    kv->inKernel = kind == DeviceKind::Kernel;
    kv->kboot = kind == DeviceKind::Bootloader;
    // The Tavi is built from the device, so it can only be attached once kv exists.
    if (kind == DeviceKind::RealWithTavi) kv->myTavi = std::make_shared<Tavi>(kv);
    app->connectedKorvels.append(kv);
    return kv;
  }

  // Lists the registry and selects the device's row.
  void select(const std::shared_ptr<Korvel>& kv) {
    window->UpdateKVList();
    // Rows are matched by the device id in their tag, not by position. If no row matches, the list
    // index is left as the refresh set it.
    for (int row = 0; row < list->RowCount(); ++row)
      if (list->RowTag(row) == kv->id()) list->SetListIndex(row);
  }

  void showActive() {
    InputState::Fake fake;
    fake.frontmost = true;
    // The fake is replaced as a whole. A test that later sets its own, for example with alt, has
    // to set frontmost again.
    InputState::setFake(fake);
    activate(window.get());
  }

  static void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  }

  static QAction* item(const char* name) { return MainMenu::Item(QString::fromLatin1(name)); }

  App* app = nullptr;
  std::unique_ptr<MainWindow> window;
  // Taken from the window in SetUp and valid only as long as that window exists.
  KVListBox* list = nullptr;
};

// Holds Alt for the current event: the next events of the test carry it
// until release().
struct AltHeld {
  // The press has no release until the destructor runs, so the scope of the object decides which
  // events carry Alt. The target must outlive it.
  explicit AltHeld(QWidget* target) : target(target) { QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier); }
  ~AltHeld() { QTest::keyRelease(target, Qt::Key_Alt, Qt::NoModifier); }
  QWidget* target;
};
