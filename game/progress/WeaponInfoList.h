#pragma once
// WeaponInfoList: the weapon catalogue, gun definitions and their progress
// records. Catalogue() is the process-wide one, read once from
// ASSETS/game/weapons.json; its records live as long as the process, across
// scene loads. A bad file or field is one error line "FILE: FIELD: message"
// and the catalogue keeps what it could read.

#include "game/progress/Weapon.h"
#include "game/progress/WeaponItem.h"

#include <string>
#include <vector>

namespace giants {

class WeaponInfoList {
public:
    /// The gun definitions, authored.
    std::vector<Weapon> weapons;
    /// The progress records, one per gun, authored with their starting values.
    std::vector<WeaponItem> weaponItems;

    /// The process's catalogue, loaded from ASSETS/game/weapons.json on first use.
    static WeaponInfoList& Catalogue();
    /// Reads a catalogue from JSON text; `file` names it in error lines.
    static WeaponInfoList FromJson(const std::string& text, const std::string& file);
    /// Replaces the process's catalogue (tests).
    static void SetCatalogue(WeaponInfoList list);
    /// Drops the process's catalogue: the next Catalogue() reads the file again (tests).
    static void ResetCatalogue();

    /// The first definition with that id, or null.
    Weapon* GetWeapon(int id);
    /// The first record with that id, or null.
    WeaponItem* GetWeaponItem(int id);
    /// Stores `_levelId` under "Weapon<id>Level" and rebuilds every record of
    /// that id whose level + 1 is below MaxLevel (see the .cpp for the cap).
    void SetWeaponInfo(int _weaponId, bool Unclock, int _levelId);
    /// Resets every record to level 0, locked (the first run).
    void DelectInfo();
    /// True when SetWeaponInfo would rebuild the record of that id (below the cap).
    bool CanUpgrade(int id);

    /// The settings key of a gun's stored level: "Weapon" + id + "Level".
    static std::string LevelKey(int id);
};

} // namespace giants
