/*
 * Fills a device in memory so that tests can build its panel without a real one. SetUp makes the
 * device, a test adds controls and menus to it by number and then calls BuildInterface() itself,
 * which turns them into pages and widgets. The static helpers do the same for a second device. A
 * device from makeDevice() goes through releaseDevice() once, also when a test replaces kv,
 * because the panel is a plain pointer that is deleted there.
 */
#pragma once
#include <gtest/gtest.h>

#include <QListWidget>
#include <QStackedWidget>
#include <initializer_list>
#include <memory>

#include "core/MenuEnhancer.h"
#include "device/interface/KVControlContainer.h"
#include "device/interface/MenuContainer.h"
#include "device/link/Korvel.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"
#include "widgets/MenuContent.h"

// A device description filled directly, with its panel made as the device's
// start-up makes it (hidden, owned by the test rather than a main window).
class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The map of menu names belongs to the program and not to a device, so a test that loads its
    // own map would otherwise pass it on to the next test.
    MenuEnhancer::Init(QString());
    kv = makeDevice();
  }

  void TearDown() override { releaseDevice(kv); }

  static std::shared_ptr<Korvel> makeDevice() {
    auto device = std::make_shared<Korvel>();
    device->modelNumber = QStringLiteral("KV 20");
    device->swVersion = QStringLiteral("1.2.3");
    device->menuContainer = new MenuContainer;
    device->menuContainer->setOwner(device);
    return device;
  }

  // The device keeps its old panel pointer afterwards, so it must not be released twice or built
  // again.
  static void releaseDevice(const std::shared_ptr<Korvel>& device) {
    // The menus delete their pages; the panel goes after them.
    MenuContainer* panel = device->menuContainer;
    device->KVMenus.clear();
    delete panel;
  }

  std::shared_ptr<KVControl> addControl(qint64 number, quint8 widgetCode, const QString& name = QString(),
                                        qint16 value = 0) {
    return addControlTo(kv, number, widgetCode, name, value);
  }

  // The number is both the index into KVControls and, cut to eight bits, the number the control
  // carries. Stay within 0 to 255: 300 would carry 44.
  static std::shared_ptr<KVControl> addControlTo(const std::shared_ptr<Korvel>& device, qint64 number,
                                                 quint8 widgetCode, const QString& name = QString(),
                                                 qint16 value = 0) {
    auto control = std::make_shared<KVControl>();
    control->controlNumber = static_cast<quint8>(number);
    control->controlPUI = widgetCode;
    control->controlName = name.isEmpty() ? QStringLiteral("Control %1").arg(number) : name;
    control->controlValueCurrent = value;
    control->controlEnabled = true;
    device->KVControls[static_cast<size_t>(number)] = control;
    return control;
  }

  std::shared_ptr<KVMenu> addMenu(const QString& name, std::initializer_list<qint64> entries,
                                  qint64 display = 0) {
    return addMenuTo(kv, name, entries, display);
  }

  // Entries hold control numbers mixed with the layout codes 252 to 255. The menu number is the
  // count before the menu is added, so it equals the index in KVMenus.
  static std::shared_ptr<KVMenu> addMenuTo(const std::shared_ptr<Korvel>& device, const QString& name,
                                           std::initializer_list<qint64> entries, qint64 display = 0) {
    auto menu = std::make_shared<KVMenu>(device);
    menu->menuName = name;
    menu->menuNumber = static_cast<quint8>(device->KVMenus.size());
    menu->menuDisplay = display;
    menu->controlNumbers.assign(entries.begin(), entries.end());
    device->KVMenus.push_back(menu);
    return menu;
  }

  // The first widget of a control, and where it sits on its page.
  KVControlContainer* widgetOf(qint64 number, size_t which = 0) const {
    // The control has to be defined, as its slot is used unchecked. Only a missing widget gives
    // null.
    const auto& instances = kv->KVControls[static_cast<size_t>(number)]->controlInstances;
    return which < instances.size() ? instances[which].data() : nullptr;
  }

  QStackedWidget* pages() const { return kv->menuContainer->MenuTabPanel(); }

  std::shared_ptr<Korvel> kv;
};
