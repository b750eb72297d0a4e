#pragma once
// GunUI: the gun screen: a row of entries (one per catalogue record), the
// chosen gun's details, and the upgrade button.
//
// Lifecycle:
//   created   Init(): builds the entries and shows the preselected gun
//             ("WeaponId", default 0). The screen object is made inactive, so
//             this runs at its first showing, after GameData has loaded.
//   enabled   every time the screen becomes visible: GunInfo(_weaponId).
//   destroyed with its scene; an entry template made for this scene goes too.
// ClickUpgradeBtn, ClickGunItem and CloseUI are control targets.
//
// At the level cap the upgrade is not armed: CanClickUpgrade is false and a
// press takes no coins and stores no level.
//
// A press on a locked entry shows "UNLOCKS AT LEVEL N" in LockedNote for
// kLockedNoteSeconds (game time); a refresh of the screen leaves it be.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace platform {
class Button;
class Image;
class Text;
} // namespace platform

namespace giants {

class GunItem;
struct GunItemClicked;
struct GunItemLocked;
struct Weapon;
struct WeaponItem;

class GunUI : public platform::Component {
    GIANTS_COMPONENT(GunUI)
public:
    /// Level progress of the chosen gun: Level / MaxLevel.
    platform::Ref<platform::Image> GunlevelBar;
    /// Level "/" MaxLevel.
    platform::Ref<platform::Text> GunlevelText;
    /// The coin balance.
    platform::Ref<platform::Text> CoinText;
    /// The chosen gun's definition and record (in the process's catalogue).
    Weapon* _weapon = nullptr;
    WeaponItem* _weaponItem = nullptr;
    /// Id of the chosen gun.
    int _weaponId = 0;
    platform::Ref<platform::Text> GunNameText;
    platform::Ref<platform::Text> GunForce;
    /// AttackTime + "s".
    platform::Ref<platform::Text> GunAttackTime;
    /// Crit + "%".
    platform::Ref<platform::Text> GunCrit;
    /// Container of the entries.
    platform::ObjectRef GunItemParent;
    /// The entries made by Init, in record order.
    std::vector<platform::Ref<GunItem>> gunItems;
    /// Template of one entry (its root carries a GunItem).
    platform::ObjectRef ItemPrefab;
    /// The upgrade button; its image shows CanUpgrade or CantUpgrade.
    platform::Ref<platform::Button> UpgradeBtn;
    /// Price of the next upgrade.
    platform::Ref<platform::Text> UpgradeCoinText;
    /// Button pictures when the balance covers the price, and when it does not.
    std::string CanUpgrade = "btn_green";
    std::string CantUpgrade = "btn_grey";
    /// Large picture of the chosen gun.
    platform::Ref<platform::Image> GunImage;
    /// The upgrade button is armed (recomputed on every refresh).
    bool CanClickUpgrade = false;
    /// ItemPrefab was made for this screen alone and goes with it.
    bool ownsPrefab = false;
    /// The note a press on a locked entry shows, hidden otherwise.
    platform::Ref<platform::Text> LockedNote;
    /// How long the note stays, game seconds.
    static constexpr float kLockedNoteSeconds = 2.0f;

    /// Builds the entries and shows the preselected gun.
    void Init();
    /// Refreshes the detail area for that gun and every entry.
    void GunInfo(int WeaponId);
    /// Buys one level for the chosen gun (when armed).
    void ClickUpgradeBtn();
    /// Chooses gun _id without looking at its lock.
    void ClickGunItem(int _id);
    /// Hides the gun screen.
    void CloseUI();

    bool CallOperation(std::string_view name) override;

protected:
    void OnCreated() override;
    void OnItemClicked(const GunItemClicked& e);
    void OnItemLocked(const GunItemLocked& e);
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    bool initialised_ = false;
    float noteLeft_ = 0.0f; ///< seconds the locked note still shows
};

} // namespace giants
