/*
 * Keeps the in-game HUD in step with the level. Listen subscribes the panel, each handler unpacks
 * its event into a method call, and those methods write to widgets that may be absent.
 * CutPlayerControlMode also reaches outward, passing the mode on to the player. OnFrame animates
 * the health shadow, which trails the bar through the shared BarFillAmount and time.
 */
#include "game/ui/GamePanel.h"

#include "game/combat/CombatEvents.h"
#include "game/combat/GameManager.h"
#include "game/combat/Player.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace giants {

void GamePanel::Listen(platform::EventTable& events) {
    events.Listen<&GamePanel::OnModeRequested>(*this);
    events.Listen<&GamePanel::OnShotFired>(*this);
    events.Listen<&GamePanel::OnAmmunition>(*this);
    events.Listen<&GamePanel::OnGiantsCounted>(*this);
    events.Listen<&GamePanel::OnBuildingsHealth>(*this);
}

void GamePanel::OnModeRequested(const ControlModeRequested& e) {
    CutPlayerControlMode(e.isMove);
}

void GamePanel::OnShotFired(const ShotFired&) {
    Attack();
}

void GamePanel::OnAmmunition(const AmmunitionChanged& e) {
    SetGunInfo(e.gunId, e.bullets);
}

void GamePanel::OnGiantsCounted(const GiantsCounted& e) {
    SetTitan(e.alive, e.total);
}

void GamePanel::OnBuildingsHealth(const BuildingsHealthChanged& e) {
    // The maximum has to be set first, because SetBuildTotalHealth divides by it.
    MaxTotalHealth = e.maxHealth;
    SetBuildTotalHealth(e.health);
}

void GamePanel::OnFirstFrame() {
    CutPlayerControlMode(true);
}

// The player gets 1 for moving and 2 otherwise. The collimator is switched even when there is no
// manager or player to tell.
void GamePanel::CutPlayerControlMode(bool IsMove) {
    if (GameManager* manager = GameManager::instance.Get())
        if (Player* player = manager->_player.Get()) player->SetControlMode(IsMove ? 1 : 2);
    if (platform::SceneObject* c = Collimator.Get()) c->SetActive(!IsMove);
}

void GamePanel::SetBuildTotalHealth(float _health) {
    // A level without buildings has no health to show: the bar reads 0.
    BarFillAmount = MaxTotalHealth > 0.0f ? _health / MaxTotalHealth : 0.0f;
    if (platform::Image* bar = HealthBar.Get()) bar->SetFillAmount(BarFillAmount);
    // Every health change restarts the half-second hold, so a run of quick hits keeps the shadow
    // still until they pause.
    time = 0.5f;
}

void GamePanel::OnFrame() {
    const float dt = GetWorld().Time().deltaTime;
    if (time > 0.0f) time -= dt;
    platform::Image* shadow = HealthShadow.Get();
    if (!shadow) return;
    const float fill = shadow->FillAmount();
    // The shadow drains at one full bar a second and the max stops it at the bar: a drop from 0.8
    // to 0.5 holds for 0.5 s, then takes 0.3 s. It is never raised here, so a bar above it leaves
    // it alone.
    if (BarFillAmount < fill && time <= 0.0f) shadow->SetFillAmount(std::max(BarFillAmount, fill - dt));
}

void GamePanel::SetTitan(int num, int max) {
    if (platform::Text* t = TitanNum.Get()) t->text = std::to_string(num) + "/" + std::to_string(max);
}

void GamePanel::Attack() {
    if (platform::ClipPlayer* ani = AttackAni.Get()) ani->Play("CollimatorAttack");
}

void GamePanel::SetGunInfo(int GunId, int bullet) {
    if (platform::Image* image = GunImage.Get()) {
        image->Object().SetActive(bullet > 0);
        // An id outside gunSprite is logged and leaves the previous picture and gunPicture_ in
        // place; the bullet count below is still updated.
        if (GunId >= 0 && GunId < static_cast<int>(gunSprite.size())) {
            image->sprite = gunSprite[static_cast<size_t>(GunId)];
            gunPicture_ = GunId;
        } else {
            platform::Log::Error("HUD: no gun picture for gun " + std::to_string(GunId));
        }
    }
    if (platform::Text* t = GunBullets.Get()) t->text = std::to_string(bullet);
}

bool GamePanel::CallOperation(std::string_view name) {
    // The comma operator runs the action and then returns true, marking the name as handled;
    // unknown names fall through to the base class.
    if (name == "CutPlayerControlModeMove") return CutPlayerControlMode(true), true;
    if (name == "CutPlayerControlModeLens") return CutPlayerControlMode(false), true;
    if (name == "Attack") return Attack(), true;
    return Component::CallOperation(name);
}

} // namespace giants
