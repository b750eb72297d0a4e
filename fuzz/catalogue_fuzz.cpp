// The weapon catalogue (assets/game/weapons.json).
#include "fuzz/FuzzSupport.h"
#include "game/weapons/WeaponInfoList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietLog();
    WeaponInfoList list = WeaponInfoList::FromJson(fuzz_support::Text(data, size), "game/weapons.json");
    for (const Weapon& w : list.weapons) {
        fuzz_support::Check(list.GetWeapon(w.WeaponId) != nullptr, "a read gun cannot be found by its id");
        (void)list.GetWeaponItem(w.WeaponId);
        (void)list.CanUpgrade(w.WeaponId);
    }
    return 0;
}
