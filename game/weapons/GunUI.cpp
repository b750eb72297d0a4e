/*
 * Builds a row of gun entries from the catalogue and keeps the details, the upgrade button and the
 * entries in step with the chosen gun. Entry presses arrive as world events, change _weaponId and
 * lead to GunInfo, the single refresh that also decides whether an upgrade is armed. Init must
 * have succeeded before enabling the screen refreshes anything, and it needs the saved progress.
 */
#include "game/weapons/GunUI.h"

#include "game/progress/GameData.h"
#include "game/progress/WeaponInfoList.h"
#include "game/weapons/GunItem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <cstdio>

namespace giants {

namespace {

/// A float in the general decimal form with up to 7 significant digits ("17.5", "0.44").
std::string FloatText(float value) {
    // Seven digits hide the float's rounding error: 0.44f widens to about 0.43999999762 and still
    // prints as "0.44".
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

void SetText(const platform::Ref<platform::Text>& ref, const std::string& text) {
    if (platform::Text* t = ref.Get()) t->text = text;
}

// The list held by the saved progress wins; the process-wide catalogue is the fallback, so the
// result is never null.
giants::WeaponInfoList* Catalogue() {
    if (GameData* data = GameData::data.Get())
        if (data->WeaponInfoList) return data->WeaponInfoList;
    return &WeaponInfoList::Catalogue();
}

} // namespace

void GunUI::OnCreated() {
    GetWorld().Events().Listen<&GunUI::OnItemClicked>(*this);
    GetWorld().Events().Listen<&GunUI::OnItemLocked>(*this);
    if (platform::Text* note = LockedNote.Get()) note->Object().SetActive(false);
    Init();
}

void GunUI::OnItemClicked(const GunItemClicked& e) {
    // Events reach every listener in the world, so a screen reacts only to entries that name it as
    // their owner.
    if (e.screen.SameTarget(platform::Ref<GunUI>(this))) ClickGunItem(e.gunId);
}

void GunUI::OnItemLocked(const GunItemLocked& e) {
    if (!e.screen.SameTarget(platform::Ref<GunUI>(this))) return;
    platform::Text* note = LockedNote.Get();
    if (!note) return;
    note->text = "UNLOCKS AT LEVEL " + std::to_string(e.unlockLevel);
    note->Object().SetActive(true);
    // Set afresh on each press, so pressing a second locked entry restarts the full time instead
    // of adding to it.
    noteLeft_ = kLockedNoteSeconds;
}

void GunUI::OnFrame() {
    // Zero or less means no note is counting down, which keeps the hiding below to a single frame.
    if (noteLeft_ <= 0.0f) return;
    noteLeft_ -= GetWorld().Time().DeltaTime();
    if (noteLeft_ <= 0.0f)
        if (platform::Text* note = LockedNote.Get()) note->Object().SetActive(false);
}

void GunUI::OnDestroyed() {
    // The game scene makes the entry template anew at each load.
    if (platform::SceneObject* t = ItemPrefab.Get(); t && t->IsTemplate() && ownsPrefab)
        GetWorld().Destroy(*t);
}

void GunUI::OnDisabled() {
    // A note still showing when the screen closes does not greet its next opening.
    noteLeft_ = 0.0f;
    if (platform::Text* note = LockedNote.Get()) note->Object().SetActive(false);
}

void GunUI::OnEnabled() {
    // Until Init has succeeded there are no entries and no chosen gun to refresh.
    if (initialised_) GunInfo(_weaponId);
}

void GunUI::Init() {
    // Runs once, as a second pass would add every entry again. The flag is set only after the
    // progress check, so a call that failed there can be repeated later.
    if (initialised_) return;
    GameData* data = GameData::data.Get();
    if (!data) {
        platform::Log::Error("gun screen: shown before the saved progress was loaded");
        return;
    }
    initialised_ = true;
    SetText(CoinText, std::to_string(data->CoinFloat));
    _weaponId = platform::Settings().GetInt("WeaponId", 0);
    giants::WeaponInfoList* list = Catalogue();
    const platform::SceneObject* prefab = ItemPrefab.Get();
    if (!prefab) platform::Log::Error("gun screen: no entry template");
    // A missing template skips the entries but still lets the details be filled below.
    for (size_t i = 0; prefab && i < list->weaponItems.size(); ++i) {
        const WeaponItem& record = list->weaponItems[i];
        platform::SceneObject& copy = GetWorld().Instantiate(*prefab, GunItemParent.Get());
        // The entry's button answers to the control name "gun-item-<id>".
        copy.SetName("gun-item-" + std::to_string(record.WeaponId));
        GunItem* item = copy.GetComponent<GunItem>();
        // A copy without a GunItem stays in the row but is not tracked, so refreshes pass it by.
        if (!item) continue;
        item->gunUI = this;
        item->GunId = record.WeaponId;
        item->isUnclock = record.isUnclock;
        // A record without a matching definition keeps the template's pictures and unlock level.
        if (const Weapon* def = list->GetWeapon(record.WeaponId)) {
            if (platform::Image* w = item->GunWhiteImage.Get()) w->sprite = def->GunWhiteSprite;
            if (platform::Image* y = item->GunYellowImage.Get()) y->sprite = def->GunYellowSprite;
            item->UnclockLevel = def->UnclockLevel;
        }
        // Must precede SetInfo, which compares it with GunId to place the overlay.
        item->chosenGunId = _weaponId;
        item->SetInfo();
        gunItems.emplace_back(item);
    }
    GunInfo(_weaponId);
}

void GunUI::GunInfo(int WeaponId) {
    giants::WeaponInfoList* list = Catalogue();
    // Looked up again on each refresh, because the pointers lead into the list's own storage and
    // go stale when its contents are replaced.
    _weapon = list->GetWeapon(WeaponId);
    _weaponItem = list->GetWeaponItem(WeaponId);
    if (!_weapon || !_weaponItem) {
        platform::Log::Error("gun screen: no gun " + std::to_string(WeaponId) + " in the catalogue");
        // Disarmed so that a press cannot buy for a gun that was not found; the labels keep their
        // previous contents.
        CanClickUpgrade = false;
        return;
    }
    const Weapon& w = *_weapon;
    const WeaponItem& item = *_weaponItem;
    SetText(GunlevelText, std::to_string(item.Level) + "/" + std::to_string(w.MaxLevel));
    if (platform::Image* bar = GunlevelBar.Get())
        bar->SetFillAmount(w.MaxLevel != 0 ? static_cast<float>(item.Level) / static_cast<float>(w.MaxLevel)
                                           : 0.0f);
    SetText(GunNameText, w.WeaponName);
    SetText(GunForce, FloatText(item.Force));
    SetText(GunAttackTime, FloatText(item.AttackTime) + "s");
    SetText(GunCrit, std::to_string(item.Crit) + "%");
    if (platform::Image* image = GunImage.Get()) image->sprite = w.GunSprite;
    SetText(UpgradeCoinText, std::to_string(item.upgradeCoin));
    const int coins = GameData::data ? GameData::data->CoinFloat : 0;
    // At the cap an upgrade would change nothing: it is not armed, so no coins are taken.
    CanClickUpgrade = coins >= item.upgradeCoin && list->CanUpgrade(WeaponId);
    if (platform::Button* button = UpgradeBtn.Get())
        if (platform::Image* image = button->GetComponent<platform::Image>())
            image->sprite = CanClickUpgrade ? CanUpgrade : CantUpgrade;
    for (const auto& entry : gunItems)
        if (GunItem* e = entry.Get()) {
            // Entries follow _weaponId, not the WeaponId argument, so callers set _weaponId first.
            e->chosenGunId = _weaponId;
            e->SetInfo();
        }
}

void GunUI::ClickUpgradeBtn() {
    if (!CanClickUpgrade) return;
    GameData* data = GameData::data.Get();
    giants::WeaponInfoList* list = Catalogue();
    _weaponItem = list->GetWeaponItem(_weaponId);
    // Armed at the last refresh; checked again so a stale arming never buys what the balance or cap forbid.
    if (!data || !_weaponItem || data->CoinFloat < _weaponItem->upgradeCoin || !list->CanUpgrade(_weaponId)) {
        // Refreshing here recomputes the arming and the button picture from the current balance.
        GunInfo(_weaponId);
        return;
    }
    // The price is read from the record before the next level is passed on, so the player pays the
    // amount that was just checked.
    data->AddCoinFloat(-_weaponItem->upgradeCoin);
    SetText(CoinText, std::to_string(data->CoinFloat));
    list->SetWeaponInfo(_weaponId, true, _weaponItem->Level + 1);
    GunInfo(_weaponId);
}

void GunUI::ClickGunItem(int _id) {
    // Pressing the chosen gun again changes nothing, so the refresh is skipped.
    if (_id == _weaponId) return;
    _weaponId = _id;
    GunInfo(_weaponId);
}

void GunUI::CloseUI() {
    Object().SetActive(false);
}

bool GunUI::CallOperation(std::string_view name) {
    // The comma operator runs the void call and then yields true, reporting the name as handled.
    if (name == "ClickUpgradeBtn") return ClickUpgradeBtn(), true;
    if (name == "CloseUI") return CloseUI(), true;
    return Component::CallOperation(name);
}

} // namespace giants
