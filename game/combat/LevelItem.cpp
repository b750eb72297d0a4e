/*
 * Keeps a level's tally of giants and buildings and decides when the level ends. GiantsChanged
 * events lead to a recount that wins at zero living giants, while a giant's request for a building
 * loses the level when none stands. Both paths meet in Finish, where ended_ lets one result
 * through.
 */
#include "game/combat/LevelItem.h"

#include "game/combat/Build.h"
#include "game/combat/CombatEvents.h"
#include "game/combat/GiiantsBase.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <algorithm>

namespace giants {

void LevelItem::OnCreated() {
    Listen(GetWorld().Events());
}

void LevelItem::Listen(platform::EventTable& events) {
    events.Listen<&LevelItem::OnGiantsChanged>(*this);
}

void LevelItem::OnGiantsChanged(const GiantsChanged& e) {
    // An event without a valid removed giant skips the erase and just causes the recount.
    if (e.removed.Id().IsValid())
        std::erase_if(giants, [&](const platform::Ref<GiiantsBase>& g) { return g.SameTarget(e.removed); });
    SetTitanNum();
}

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
    GetWorld().Events().Send(BuildingsHealthChanged{totalBuildHealth, MaxTotalHealth});
}

void LevelItem::Finish(bool isVictory) {
    Finish(isVictory ? LevelEndReason::GiantsDefeated : LevelEndReason::TownDestroyed);
}

void LevelItem::Finish(LevelEndReason reason) {
    // The flag is set before LevelEnded goes out, so a listener that calls Finish again returns
    // here.
    if (ended_) return;
    ended_ = true;
    GetWorld().Events().Send(LevelEnded{reason == LevelEndReason::GiantsDefeated, reason});
}

Build* LevelItem::GetBuild() {
    auto fail = [this](const char* line) -> Build* {
        platform::Log::Error(line);
        Finish(false);
        return nullptr;
    };
    if (builds.empty()) return fail("建筑清理完,游戏失败");
    // The drawn index may hit a fallen building. With buildings 0 and 1 down and 2 standing, a
    // draw of 1 falls through to the loop, which returns 2.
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
    // The count goes out before the victory test, so listeners get zero ahead of LevelEnded.
    GetWorld().Events().Send(GiantsCounted{num, max});
    if (num != 0) return;
    // A level that already ended (lost) is not won afterwards.
    if (ended_) return;
    // The screens end the level and the player lowers its gun (LevelEnded's listeners).
    Finish(true);
    platform::Log::Info("游戏胜利");
}

} // namespace giants
