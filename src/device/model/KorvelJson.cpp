// The device description JSON: the writer with its fixed key order and the
// reader with its logged failures.
#include "DescriptionJson.h"
#include "JsonFields.h"
#include "KVControl.h"
#include "KVMenu.h"
#include "core/HalvCore.h"
#include "core/JsonRead.h"
#include "device/link/Korvel.h"

using KorvelJson::Json;

namespace {

// JSON() writes this number and ReadDeviceDescription() accepts no other.
constexpr qint64 kDescriptionFormat = 1;

}  // namespace

Json Korvel::JSON() const {
  Json menus = Json::array();
  for (const auto& menu : KVMenus) menus.push_back(menu ? menu->JSON() : Json::object());
  Json controls = Json::array();
  // An empty slot is written as null, so entry n of the array stays slot n when it is read back.
  for (const auto& control : KVControls) controls.push_back(control ? control->JSON() : Json());

  Json root = Json::object();
  root["format"] = kDescriptionFormat;
  root["modelNumber"] = KorvelJson::toJsonText(modelNumber);
  root["modelName"] = KorvelJson::toJsonText(modelName);
  root["name"] = KorvelJson::toJsonText(name);
  root["swVersion"] = KorvelJson::toJsonText(swVersion);
  root["hwVersion"] = KorvelJson::toJsonText(hwVersion);
  root["serialNumber"] = KorvelJson::toJsonText(serialNumber);
  root["menu"] = std::move(menus);
  root["control"] = std::move(controls);
  return root;
}

// The result is dropped; whatever was stored before a failure stays in the device.
void Korvel::SetJSON(const Json& description) { ReadDeviceDescription(*this, description); }

// Stores into the device as it goes and stops at the first problem, so after false the device may
// be partly filled; MenuCacheRead() clears the lists and puts the model texts back for a real
// device. device.simulated must be set beforehand, and menus are added behind those already in
// KVMenus.
bool ReadDeviceDescription(Korvel& device, const Json& description, QString* failure) {
  const auto logBroken = [failure](const QString& line) {
    // With failure given, the line is handed over and not logged here; MenuCacheRead() logs it
    // itself after removing a broken cache.
    if (failure) *failure = line;
    else HalvCore::Log(3, line);
  };
  const auto end = description.end();
  // A description that is not an object counts as having no format, so the lookups further down
  // work on an object.
  const auto format = description.is_object() ? description.find("format") : end;
  if (format == end) {
    logBroken(QStringLiteral("kvJSON() Missing Format!"));
    return false;
  }
  qint64 formatNumber = 0;
  if (!KorvelJson::asInteger(*format, formatNumber) || formatNumber != kDescriptionFormat) {
    logBroken(QStringLiteral("kvJSON() Unsupported Format ") + JsonRead::Excerpt(*format));
    return false;
  }

  // Each header text is stored as soon as it is read.
  const auto header = [&](const char* key, QString& field) {
    return KorvelJson::takeText(description, key, field);
  };
  bool headerRead = header("modelNumber", device.modelNumber) && header("modelName", device.modelName);
  // For a real device the name and versions in the file are ignored; a simulated one has no other
  // source for its name and software version.
  if (headerRead && device.simulated) {
    headerRead = header("name", device.name) && header("swVersion", device.swVersion);
    if (headerRead) {
      device.hwVersion = QStringLiteral("Simulated");
      device.serialNumber = QStringLiteral("N/A");
    }
  }
  if (!headerRead) {
    logBroken(QStringLiteral("kvJSON() Missing or broken header"));
    return false;
  }

  const auto menus = description.find("menu");
  if (menus == end) {
    logBroken(QStringLiteral("kvJSON() No Menus."));
    return false;
  }
  if (!menus->is_array()) {
    logBroken(QStringLiteral("kvJSON() Menus not an array!?"));
    return false;
  }
  // Empty when no shared_ptr owns the device; the menus are then made without an owner.
  const std::shared_ptr<Korvel> self = device.weak_from_this().lock();
  qint64 menuIndex = 0;
  for (const Json& entry : *menus) {
    auto menu = std::make_shared<KVMenu>(self);
    if (!menu->SetJSON(entry)) {
      logBroken(QStringLiteral("kvJSON() Broken menu ") + QString::number(menuIndex));
      return false;
    }
    // A menu's number is its place in the list, whatever the source.
    menu->menuNumber = static_cast<quint8>(menuIndex++);
    // Added only after its read succeeded, so a broken menu never enters the list, while the ones
    // before it stay.
    device.KVMenus.push_back(std::move(menu));
  }

  const auto controls = description.find("control");
  if (controls == end) {
    logBroken(QStringLiteral("kvJSON() No Controls."));
    return false;
  }
  if (!controls->is_array()) {
    logBroken(QStringLiteral("kvJSON() Controls not an array!?"));
    return false;
  }
  qint64 slot = 0;
  for (const Json& entry : *controls) {
    // Checked before the null test, so a surplus entry fails the read even when it is null.
    if (slot >= Korvel::kControlSlots) {
      logBroken(QStringLiteral("kvJSON() Invalid controlnumber! ") + QString::number(slot));
      return false;
    }
    if (!entry.is_null()) {
      auto control = std::make_shared<KVControl>();
      // Must come before SetJSON(), which looks at this flag to decide on the current value and
      // text.
      control->simulated = device.simulated;
      if (!control->SetJSON(entry)) {
        logBroken(QStringLiteral("kvJSON() Broken control ") + QString::number(slot));
        return false;
      }
      // A simulated device's values are its own: nothing will confirm them.
      if (device.simulated) control->dirty = false;
      // The slot comes from the place in the array, not from the entry's own "number".
      device.KVControls[slot] = std::move(control);
    }
    // Null entries count as well: in [null, {...}] the object goes to slot 1.
    ++slot;
  }
  return true;
}
