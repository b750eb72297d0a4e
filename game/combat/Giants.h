#pragma once
// Giants: the giant type that the player targets. At its first frame it
// starts the behaviour routine IeAttackBuild, then runs the base start step.
//
// IeAttackBuild (one per giant, until it dies or no building is left):
//   wait 1 s; then each pass: wait while the level is not in play; end if
//   dead; accelerate the agent (speed x 0.5 per second up to `speed`); Idle:
//   choose a building (LevelItem::GetBuild), walk to it (Move); Move/Attack
//   with the building gone or without health: Idle, drop it from the level's
//   list, wait 1 s; Move closer than 25: stop, face it, Attack; Attack: a
//   light blow (4 in 5: "Attack1", 0.5 s, Attack, AttackTime - 1 s) or a
//   heavy one (1 in 5: "Attack2", 1.5 s, 2 x Attack, AttackTime s);
//   ReadyPursue: chase the player (Pursue); Pursue: closer than 10, trample
//   ("Trample", 1 s, 100 to the player, AttackTime s, one physics step), else
//   follow; one physics step. In one-blow mode every recovery is
//   2 x AttackTime - 2. A wait under way runs to its end whatever happens.

#include "game/combat/GiiantsBase.h"
#include "platform/core/Routine.h"

namespace giants {

class Giants : public GiiantsBase {
    GIANTS_COMPONENT(Giants)
public:
    /// Weak points: fills each Point, scales its health by the stage and its
    /// object by Scale, puts a marker (GameManager::Prefab_Indicator) over it.
    void SetIndicator() override;

    /// The behaviour routine.
    static platform::Routine IeAttackBuild(platform::Ref<Giants> self);

    static constexpr float kReach = 25.0f;        ///< a giant closer than this to its building strikes it
    static constexpr float kTrampleReach = 10.0f; ///< closer than this to the player it tramples
    static constexpr int kTrampleHarm = 100;

protected:
    void OnFirstFrame() override;
};

} // namespace giants
