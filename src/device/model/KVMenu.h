#pragma once
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

class Korvel;
class KVControl;
class KVControlContainer;
class MenuContent;

// One menu of a device: its entries in panel order (control numbers and the
// layout codes 252 to 255), its controls and widgets once the panel is built,
// and its page.
class KVMenu {
 public:
  // A page waiting for confirmed values sits this far down, out of view;
  // a shown page sits at kPageShownTop inside the page panel.
  static constexpr int kPageParkedTop = 10000;
  static constexpr int kPageShownTop = 10;
  // Display mode of a menu that is left out of the menu list.
  static constexpr qint64 kMenuDisplayUnlisted = 2;

  // Makes the menu's page; owner is the device (may be empty in tests).
  explicit KVMenu(const std::shared_ptr<Korvel>& owner);
  ~KVMenu();
  KVMenu(const KVMenu&) = delete;
  KVMenu& operator=(const KVMenu&) = delete;

  // The menu's page. The menu has the host make it; once the panel builder
  // embeds it the page belongs to its parent widget, otherwise it goes with
  // the menu. The model never looks into the page or its widgets.
  QPointer<MenuContent> content;
  // The widgets on the page in creation order.
  std::vector<QPointer<KVControlContainer>> controlContainers;
  // Never set; a menu's number of entries is controlNumbers.size().
  quint8 controlCount = 0;
  std::vector<qint64> controlNumbers;
  std::vector<std::shared_ptr<KVControl>> controls;
  // The page stays parked until the menu's controls carry confirmed values.
  bool dirty = true;
  qint64 menuDisplay = 0;
  QString menuName;
  quint8 menuNumber = 0;

  std::shared_ptr<Korvel> owner() const { return mowner.lock(); }
  void setOwner(const std::shared_ptr<Korvel>& device) { mowner = device; }

  // Shows the page once the controls with widgets are confirmed, and takes
  // the menu's display mode from them.
  void Update();
  // Shows a dirty page and clears dirty.
  void CleanMenu();
  // Parks the page out of view and sets dirty (reset and settings load).
  void Park();

  // The menu object of the device description JSON.
  nlohmann::ordered_json JSON() const;
  // Reads a menu object into this menu; false when a key is missing or of an
  // unexpected kind (what was read stays).
  bool SetJSON(const nlohmann::ordered_json& object);

 private:
  // The device owns its menus; the menu only refers back to it.
  std::weak_ptr<Korvel> mowner;
};
