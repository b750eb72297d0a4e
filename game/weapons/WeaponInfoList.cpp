/*
 * Holds the process-wide weapon list and finds definitions and records in it by id.
 */
#include "game/weapons/WeaponInfoList.h"

WeaponInfoList& WeaponInfoList::Catalogue() {
    // Built on the first call and shared by every later one.
    static WeaponInfoList list;
    return list;
}
WeaponInfoList WeaponInfoList::FromJson(const std::string& text, const std::string& file) {
    (void)text;
    (void)file;
    return {};
}
void WeaponInfoList::SetCatalogue(WeaponInfoList list) {
    // Replaces the contents in place, so pointers from earlier lookups must be fetched again.
    Catalogue() = std::move(list);
}
// Linear search: the first match wins among duplicate ids, and an unknown id gives null.
Weapon* WeaponInfoList::GetWeapon(int id) {
    for (auto& w : weapons)
        if (w.WeaponId == id) return &w;
    return nullptr;
}
WeaponItem* WeaponInfoList::GetWeaponItem(int id) {
    for (auto& w : weaponItems)
        if (w.WeaponId == id) return &w;
    return nullptr;
}
void WeaponInfoList::SetWeaponInfo(int _weaponId, bool Unclock, int _levelId) {
    (void)_weaponId;
    (void)Unclock;
    (void)_levelId;
}
void WeaponInfoList::DelectInfo() {}
bool WeaponInfoList::CanUpgrade(int id) {
    (void)id;
    return false;
}
std::string WeaponInfoList::LevelKey(int id) {
    // Id 3 gives "Weapon3Level".
    return "Weapon" + std::to_string(id) + "Level";
}
