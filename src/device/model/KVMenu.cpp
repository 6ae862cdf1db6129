#include "KVMenu.h"

#include "JsonFields.h"
#include "KVControl.h"
#include "core/HalvCore.h"
#include "device/link/Korvel.h"
#include "device/link/KorvelHost.h"

using KorvelJson::Json;

namespace {
// Entries above this are clamped to it; 252 to 255 are layout codes.
constexpr qint64 kHighestMenuEntry = 255;
}  // namespace

KVMenu::KVMenu(const std::shared_ptr<Korvel>& device) : content(Host().MakeMenuPage()), mowner(device) {}

KVMenu::~KVMenu() {
  // The page goes with its menu; a parent that went first has deleted it already.
  if (!content.isNull()) Host().DeleteMenuPage(content);
}

void KVMenu::Update() {
  // Only controls that have a widget on the page decide (a control sharing
  // the previous control's widget adds none).
  const size_t shown = std::min(controlContainers.size(), controls.size());
  if (dirty) {
    for (size_t i = 0; i < shown; ++i)
      if (controls[i] && controls[i]->dirty) return;
    CleanMenu();
  }

  if (controls.empty() || !controls.front()) return;
  const qint64 display = controls.front()->controlDisplay;
  for (size_t i = 0; i < shown; ++i) {
    if (!controls[i] || controls[i]->controlDisplay != display) return;
    if (display == menuDisplay) return;
  }
  // With no widgets on the page the loop does not run: the first control
  // decides, and the change is logged on every call.

  HalvCore::Log(1, menuName + QStringLiteral(" Menu display change from ") + QString::number(menuDisplay) +
                       QStringLiteral(" to ") + QString::number(display));
  menuDisplay = display;
  if (const auto device = owner(); device && !device->menuContainer.isNull()) Host().UpdatePanelDisplay(*device);
}

void KVMenu::CleanMenu() {
  if (!dirty) return;
  if (!content.isNull()) Host().MoveMenuPage(*this, kPageShownTop);
  dirty = false;
}

void KVMenu::Park() {
  if (!content.isNull()) Host().MoveMenuPage(*this, kPageParkedTop);
  dirty = true;
}

Json KVMenu::JSON() const {
  Json numbers = Json::array();
  for (const qint64 number : controlNumbers) numbers.push_back(number);
  Json object = Json::object();
  object["name"] = KorvelJson::toJsonText(menuName);
  object["controlNumber"] = std::move(numbers);
  return object;
}

bool KVMenu::SetJSON(const Json& object) {
  if (!object.is_object()) return false;
  const auto numbers = object.find("controlNumber");
  if (numbers == object.end() || !numbers->is_array()) return false;
  QString name;
  if (!KorvelJson::takeText(object, "name", name)) return false;
  menuName = name;
  for (const Json& entry : *numbers) {
    qint64 number = 0;
    if (!KorvelJson::asInteger(entry, number)) return false;
    // Nothing names a negative entry; the panel builder and the refresh
    // would index the device's controls with it.
    if (number < 0) {
      HalvCore::Log(3, QStringLiteral("kvJSON() Invalid menu entry ") + QString::number(number) +
                           QStringLiteral(" in menu ") + HalvCore::Excerpt(menuName));
      continue;
    }
    controlNumbers.push_back(std::min(number, kHighestMenuEntry));
  }
  return true;
}
