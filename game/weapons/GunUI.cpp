#include "game/weapons/GunUI.h"

void GunUI::OnCreated() {}
void GunUI::OnEnabled() {}
void GunUI::Init() {}
void GunUI::GunInfo(int WeaponId) {
    (void)WeaponId;
}
void GunUI::ClickUpgradeBtn() {}
void GunUI::ClickGunItem(int _id) {
    (void)_id;
}
void GunUI::CloseUI() {}
bool GunUI::CallOperation(std::string_view name) {
    if (name == "ClickUpgradeBtn") return ClickUpgradeBtn(), true;
    if (name == "CloseUI") return CloseUI(), true;
    return Component::CallOperation(name);
}
