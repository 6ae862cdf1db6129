#include "KVMenu.h"

#include "widgets/MenuContent.h"

KVMenu::KVMenu(const std::shared_ptr<Korvel>& device) : content(new MenuContent), mowner(device) {}
KVMenu::~KVMenu() { delete content.data(); }
void KVMenu::Update() {}
void KVMenu::CleanMenu() {}
void KVMenu::Park() {}
nlohmann::ordered_json KVMenu::JSON() const { return nlohmann::ordered_json::object(); }
bool KVMenu::SetJSON(const nlohmann::ordered_json&) { return false; }
