/*
 * Keeps the level's tallies and decides how it ends. Building health is summed and pushed to the
 * HUD through UIManager, GetBuild reports defeat when a giant finds nothing left to attack, and
 * SetTitanNum reports victory once no giant lives. Empty references are skipped in every count.
 */
#include "game/flow/LevelItem.h"

#include "game/combat/Build.h"
#include "game/combat/GiiantsBase.h"
#include "game/combat/Player.h"
#include "game/ui/GamePanel.h"
#include "game/ui/UIManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"

void LevelItem::OnFirstFrame() {
    Init();
    SetTotalHealth();
}

void LevelItem::Init() {
    MaxTotalHealth = 0.0f;
    for (const auto& b : builds)
        if (Build* build = b.Get()) MaxTotalHealth += build->maxHealth;
}

void LevelItem::SetTotalHealth() {
    totalBuildHealth = 0.0f;
    for (const auto& b : builds)
        if (Build* build = b.Get()) totalBuildHealth += build->Health;
    if (UIManager* ui = UIManager::instance.Get())
        if (GamePanel* hud = ui->gameUI.Get()) hud->SetBuildTotalHealth(totalBuildHealth);
}

Build* LevelItem::GetBuild() {
    auto fail = [](const char* line) -> Build* {
        platform::Log::Error(line);
        if (UIManager* ui = UIManager::instance.Get()) ui->ShowFinish(false);
        return nullptr;
    };
    if (builds.empty()) return fail("建筑清理完,游戏失败");
    // The upper bound is exclusive: three buildings give an index from 0 to 2. The pick may be
    // empty or destroyed, hence the scan that follows.
    const int index = platform::Random::Range(0, static_cast<int>(builds.size()));
    if (Build* b = builds[static_cast<size_t>(index)].Get(); b && b->Health > 0.0f) return b;
    for (const auto& ref : builds)
        if (Build* b = ref.Get(); b && b->Health > 0.0f) return b;
    return fail("建筑清理完");
}

void LevelItem::SetTitanNum() {
    const int max = static_cast<int>(giants.size());
    int num = 0;
    for (const auto& g : giants)
        if (GiiantsBase* giant = g.Get(); giant && giant->totalHealth > 0.0f) ++num;
    UIManager* ui = UIManager::instance.Get();
    if (ui)
        if (GamePanel* hud = ui->gameUI.Get()) hud->SetTitan(num, max);
    // An empty giants list also counts 0, so a level without giants is won at the first call.
    if (num != 0) return;
    // A level that already ended (lost) is not won afterwards.
    if (ui && ui->LevelEnded()) return;
    if (ui) ui->ShowFinish(true);
    platform::Log::Info("游戏胜利");
    if (Player* p = player.Get()) {
        if (platform::SceneObject* holder = p->GunParent.Get()) holder->SetActive(false);
        if (platform::Animator* ani = p->ani.Get()) {
            // Clears pending triggers so that a leftover Attack or Run cannot pull the player out
            // of Idle.
            ani->ResetTrigger("Attack");
            ani->ResetTrigger("Run");
            ani->SetTrigger("Idle");
        }
    }
}
