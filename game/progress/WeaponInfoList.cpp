/*
 * Loads the weapon catalogue from JSON and keeps gun definitions and their progress records in
 * step. Definitions are read before records, because a record takes its defaults from the
 * definition with the same id. SetWeaponInfo later recomputes a record from its definition and a
 * level, so stats are derived from the level and not accumulated. The process-wide list sits in
 * one lazily filled slot shared by Catalogue, SetCatalogue and ResetCatalogue, while upgrade
 * levels also go to the settings store, one key per gun.
 */
#include "game/progress/WeaponInfoList.h"

#include "game/content/ContentReader.h"

#include "platform/settings/SettingsStore.h"

#include <memory>
#include <optional>

namespace giants {

using nlohmann::json;

namespace {

const char* const kCatalogueFile = "game/weapons.json";

std::unique_ptr<WeaponInfoList>& CatalogueSlot() {
    static std::unique_ptr<WeaponInfoList> list;
    return list;
}

/// Reads the catalogue document of `label` into `list`.
void ReadCatalogue(WeaponInfoList& list, const std::string& label, const json& doc) {
    ContentFile file(label);
    ContentReader r(file, doc, "");
    r.Each(
        "weapons",
        [&list, &file](ContentReader& g) {
            const int errorsBefore = file.ErrorCount();
            Weapon w;
            g.Int("WeaponId", w.WeaponId, Need::Required);
            g.String("WeaponName", w.WeaponName, Need::Required);
            g.Int("MaxLevel", w.MaxLevel, Need::Required);
            g.Float("defaultForce", w.defaultForce, Need::Required);
            g.Float("addForce", w.addForce, Need::Required);
            g.Float("defaultAttackTime", w.defaultAttackTime, Need::Required);
            g.Float("addAttackTime", w.addAttackTime, Need::Required);
            g.Int("defaultCrit", w.defaultCrit, Need::Required);
            g.Int("addCrit", w.addCrit, Need::Required);
            g.Int("upgradeCoin", w.upgradeCoin, Need::Required);
            g.Int("addUpgradeCoin", w.addUpgradeCoin, Need::Required);
            g.Int("UnclockLevel", w.UnclockLevel, Need::Required);
            g.String("Prefab", w.Prefab, Need::Required);
            g.String("GunYellowSprite", w.GunYellowSprite, Need::Required);
            g.String("GunWhiteSprite", w.GunWhiteSprite, Need::Required);
            g.String("GunSprite", w.GunSprite, Need::Required);
            g.ReportUnread();
            // Comparing with the count taken at the start of this entry ties the decision to this
            // gun alone: a good gun listed after a broken one is still accepted.
            if (file.ErrorCount() != errorsBefore) {
                // A gun with a broken definition would give wrong stats; it is left out whole.
                file.Error(g.Path(), "gun left out of the catalogue");
                return;
            }
            if (list.GetWeapon(w.WeaponId)) {
                g.Error("WeaponId", "gun " + std::to_string(w.WeaponId) +
                                        " is defined twice; the first definition is used");
                return;
            }
            list.weapons.push_back(std::move(w));
        },
        Need::Required);
    r.Each(
        "weaponItems",
        [&list](ContentReader& g) {
            WeaponItem item;
            if (!g.Int("WeaponId", item.WeaponId, Need::Required)) {
                g.SkipRest();
                return;
            }
            const Weapon* def = list.GetWeapon(item.WeaponId);
            if (!def) {
                g.Error("WeaponId", "unknown gun id " + std::to_string(item.WeaponId) + "; record left out");
                g.SkipRest();
                return;
            }
            // Starting values default to the definition's level 0.
            item.Force = def->defaultForce;
            item.AttackTime = def->defaultAttackTime;
            item.Crit = def->defaultCrit;
            item.upgradeCoin = def->upgradeCoin;
            // A Level above 0 does not scale the stats here: they stay at the level 0 values
            // unless the entry gives its own.
            g.Int("Level", item.Level);
            g.Float("Force", item.Force);
            g.Float("AttackTime", item.AttackTime);
            g.Int("Crit", item.Crit);
            g.Int("upgradeCoin", item.upgradeCoin);
            g.Bool("isUnclock", item.isUnclock);
            // Records with a repeated id are all kept, unlike guns. GetWeaponItem then finds the
            // first, while SetWeaponInfo goes through each of them.
            list.weaponItems.push_back(item);
        },
        Need::Required);
    r.ReportUnread();
}

} // namespace

// Text that yields no document gives an empty list, and the process-wide catalogue is not touched.
WeaponInfoList WeaponInfoList::FromJson(const std::string& text, const std::string& file) {
    WeaponInfoList list;
    const std::optional<json> doc = ParseContentText(file, text);
    if (doc) ReadCatalogue(list, file, *doc);
    return list;
}

WeaponInfoList& WeaponInfoList::Catalogue() {
    auto& slot = CatalogueSlot();
    // The slot is filled before the file is read, so a failed read leaves an empty catalogue in
    // place and later calls do not try the file again until ResetCatalogue.
    if (!slot) {
        slot = std::make_unique<WeaponInfoList>();
        if (const std::optional<json> doc = ReadContentFile(kCatalogueFile))
            ReadCatalogue(*slot, kCatalogueFile, *doc);
    }
    return *slot;
}

// The previous list is destroyed, so references and pointers obtained from it must not be used
// afterwards; ResetCatalogue has the same effect.
void WeaponInfoList::SetCatalogue(WeaponInfoList list) {
    CatalogueSlot() = std::make_unique<WeaponInfoList>(std::move(list));
}

void WeaponInfoList::ResetCatalogue() {
    CatalogueSlot().reset();
}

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

std::string WeaponInfoList::LevelKey(int id) {
    return "Weapon" + std::to_string(id) + "Level";
}

bool WeaponInfoList::CanUpgrade(int id) {
    const Weapon* def = GetWeapon(id);
    const WeaponItem* item = GetWeaponItem(id);
    // The highest level a record reaches is MaxLevel - 1. With MaxLevel 5, a gun at level 3 can be
    // upgraded (4 < 5) and one at level 4 cannot.
    return def && item && item->Level + 1 < def->MaxLevel;
}

void WeaponInfoList::SetWeaponInfo(int _weaponId, bool Unclock, int _levelId) {
    const Weapon* def = GetWeapon(_weaponId);
    if (def) {
        // A stored level beyond what the record can hold (an upgrade bought at
        // the cap by an older build) is applied as the highest one it holds.
        const int highest = def->MaxLevel - 1 > 0 ? def->MaxLevel - 1 : 0;
        // With MaxLevel 5 a request for level 7 becomes 4; with MaxLevel 1 every request ends up
        // as 0.
        if (_levelId > highest) _levelId = highest;
        if (_levelId < 0) _levelId = 0;
    }
    platform::Settings().SetInt(LevelKey(_weaponId), _levelId);
    if (!def) return; // an id without a definition changes no record (the level is still stored)
    for (auto& item : weaponItems) {
        // The cap test looks at the record's current level, not the requested one: with MaxLevel
        // 5, a record already at 4 keeps its values.
        if (item.WeaponId != _weaponId || !(item.Level + 1 < def->MaxLevel)) continue;
        const float level = static_cast<float>(_levelId);
        item.isUnclock = Unclock;
        item.Level = _levelId;
        item.Force = def->defaultForce + def->addForce * level;
        // Attack time shrinks with the level while the other stats grow: a default of 0.5 with
        // 0.05 per level gives 0.4 at level 2.
        item.AttackTime = def->defaultAttackTime - def->addAttackTime * level;
        item.Crit = def->defaultCrit + def->addCrit * _levelId;
        item.upgradeCoin = def->upgradeCoin + def->addUpgradeCoin * _levelId;
    }
}

void WeaponInfoList::DelectInfo() {
    // By index: SetWeaponInfo never adds or removes records.
    for (size_t i = 0; i < weaponItems.size(); ++i)
        SetWeaponInfo(weaponItems[i].WeaponId, false, 0);
}

} // namespace giants
