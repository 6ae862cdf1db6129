/*
 * Builds device models in memory and supplies the file and dialog helpers the model tests share.
 * makeMixer fills slots of KVControls through addControl and appends menus through addMenu; a menu
 * refers to its controls by slot number only. The tests compare saved files with golden ones, so a
 * changed value in makeMixer usually needs new golden files and new expected blocks.
 */
#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>

#include "device/link/Korvel.h"
#include "device/model/KVControl.h"
#include "device/model/KVMenu.h"
#include "platform/Dialogs.h"
#include "support/LogCapture.h"

// A small device description filled directly: three menus, value, list,
// text, read-only and action controls, and a control above 200.
namespace model_testing {

// The full number picks the slot and must lie inside KVControls, as the index is not checked. A
// control already in the slot is replaced.
inline std::shared_ptr<KVControl> addControl(Korvel& kv, qint64 number, const QString& name, quint8 pui,
                                             qint16 current = 0) {
  auto control = std::make_shared<KVControl>();
  control->controlNumber = static_cast<quint8>(number);
  control->controlName = name;
  control->controlPUI = pui;
  control->controlValueCurrent = current;
  control->controlEnabled = true;
  control->controlModifiable = true;
  kv.KVControls[static_cast<size_t>(number)] = control;
  return control;
}

inline std::shared_ptr<KVMenu> addMenu(const std::shared_ptr<Korvel>& kv, const QString& name,
                                       std::initializer_list<qint64> entries) {
  auto menu = std::make_shared<KVMenu>(kv);
  menu->menuName = name;
  // Taken before the push, so the first menu gets number 0 and the number equals the position in
  // KVMenus.
  menu->menuNumber = static_cast<quint8>(kv->KVMenus.size());
  menu->controlNumbers.assign(entries.begin(), entries.end());
  kv->KVMenus.push_back(menu);
  return menu;
}

inline std::shared_ptr<Korvel> makeMixer() {
  auto kv = std::make_shared<Korvel>();
  kv->modelNumber = QStringLiteral("X1");
  kv->modelName = QStringLiteral("Mixer");
  kv->name = QStringLiteral("R\u00e9gie A");
  kv->swVersion = QStringLiteral("2.1");
  kv->hwVersion = QStringLiteral("B");
  kv->serialNumber = QStringLiteral("S123");

  auto gain = addControl(*kv, 0, QStringLiteral("Gain"), 0, -12);
  gain->controlDecimalPlaces = 1;
  gain->controlUnitName = QStringLiteral("dB");
  gain->controlValueMin = -100;
  gain->controlValueMax = 100;
  // The negative default checks the sign in two-byte values: -5 is sent as ff fb.
  gain->controlValueDefault = -5;

  auto input = addControl(*kv, 1, QStringLiteral("Input"), 3, 1);
  input->controlValueList = {QStringLiteral("HDMI"), QStringLiteral("SDI"), QStringLiteral("VGA")};
  input->controlValueListCount = 3;
  input->controlValueMax = 2;

  auto label = addControl(*kv, 2, QStringLiteral("Label"), 10);
  label->controlType = 1;
  // Holds a comma and "str:", the marks that split a settings line, and letters outside ASCII.
  label->controlString = QStringLiteral("Caf\u00e9 \u20ac5,str:x");

  auto mute = addControl(*kv, 3, QStringLiteral("Mute"), 2);
  mute->controlEnabled = false;
  mute->controlValueMax = 1;

  auto temp = addControl(*kv, 4, QStringLiteral("Temp"), 1, 41);
  // The reset to defaults skips this control, but a settings load still queues its value.
  temp->controlModifiable = false;
  temp->controlUnitName = QStringLiteral("\u00b0C");
  temp->controlTUI = 7;
  temp->controlValueMin = -40;
  temp->controlValueMax = 125;

  addControl(*kv, 9, QStringLiteral("Run"), 9);
  // 200 is the last control a settings file holds; 201 is left out there but kept in the menu
  // cache.
  addControl(*kv, 200, QStringLiteral("Last"), 0, 5);
  addControl(*kv, 201, QStringLiteral("Beyond"), 0, 7);

  addMenu(kv, QStringLiteral("Video"), {0, 1, 255, 2});
  addMenu(kv, QStringLiteral("Audio"), {3, 254, 4, 9});
  addMenu(kv, QStringLiteral("Extra"), {200, 201});
  return kv;
}

// Gives empty bytes both for an empty file and for one that can't be opened.
inline QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces existing content; the folder must already exist.
inline bool writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString golden(const QString& name) {
  return QDir(QStringLiteral(KORVEL_TEST_DATA "/model")).filePath(name);
}

// Scripted dialogs for one test; the Qt form comes back afterwards.
class ScriptedDialogsScope {
 public:
  ScriptedDialogsScope() {
    auto owned = std::make_unique<ScriptedDialogs>();
    // Dialogs takes ownership, so this plain pointer is valid only until the next setInstance.
    // Scopes must therefore not be nested.
    dialogs = owned.get();
    Dialogs::setInstance(std::move(owned));
  }
  ~ScriptedDialogsScope() { Dialogs::setInstance(nullptr); }
  ScriptedDialogs* operator->() const { return dialogs; }
  ScriptedDialogs& operator*() const { return *dialogs; }

 private:
  ScriptedDialogs* dialogs;
};

}  // namespace model_testing
