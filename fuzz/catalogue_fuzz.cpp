// The weapon catalogue (assets/game/weapons.json).
#include "fuzz/FuzzSupport.h"
#include "game/progress/WeaponInfoList.h"

#include <cmath>

using namespace giants;

// Feeds arbitrary bytes to the catalogue reader, then holds the resulting list to its promises:
// guns can be found again by id, and numbers are finite. Input that yields no guns or records
// passes, as both loops are skipped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    WeaponInfoList list = WeaponInfoList::FromJson(fuzz_support::Text(data, size), "game/weapons.json");
    for (const Weapon& w : list.weapons) {
        // Only a non-null result is required, so two guns sharing an id still pass.
        fuzz_support::Check(list.GetWeapon(w.WeaponId) != nullptr, "a read gun cannot be found by its id");
        // isfinite is false for NaN too, so this stops on more than infinities.
        fuzz_support::Check(std::isfinite(w.defaultForce) && std::isfinite(w.addForce) &&
                                std::isfinite(w.defaultAttackTime) && std::isfinite(w.addAttackTime),
                            "a gun's number read as infinite");
        (void)list.GetWeaponItem(w.WeaponId);
        (void)list.CanUpgrade(w.WeaponId);
    }
    // Walks the records directly, so one that no gun's id leads to is checked too.
    for (const WeaponItem& item : list.weaponItems)
        fuzz_support::Check(std::isfinite(item.Force) && std::isfinite(item.AttackTime),
                            "a record's number read as infinite");
    return 0;
}
