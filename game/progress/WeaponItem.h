#pragma once

namespace giants {

// WeaponItem: one gun's progress record: its upgrade level and the stats and
// price that follow from it (WeaponInfoList::SetWeaponInfo derives them).

struct WeaponItem {
    int WeaponId = 0;
    /// Current upgrade level; 0 is the unupgraded gun.
    int Level = 0;
    /// Damage of one bullet on a giant.
    float Force = 0.0f;
    /// Seconds between two shots while aiming.
    float AttackTime = 0.0f;
    /// Chance in percent of a double-damage hit.
    int Crit = 0;
    /// Price of the next upgrade.
    int upgradeCoin = 0;
    /// The gun may be chosen on the gun screen.
    bool isUnclock = false;
};

} // namespace giants
