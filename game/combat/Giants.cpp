/*
 * Drives a giant through its fight as one long coroutine over the shared gState. Each pass tests
 * the states in the order Idle, Move, Attack, ReadyPursue, Pursue, so a change made in one block
 * can be acted on by a later block of the same pass. While the routine is suspended, the damage
 * code in GiiantsBase changes gState from outside: it asks for the chase with ReadyPursue and ends
 * the routine with Die. Setting up the weak points is separate and scales them by the game stage.
 */
#include "game/combat/Giants.h"

#include "game/combat/Build.h"
#include "game/combat/CombatEvents.h"
#include "game/combat/GameManager.h"
#include "game/combat/LevelItem.h"
#include "game/combat/Point.h"
#include "game/progress/GameData.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"

#include <algorithm>

namespace giants {

namespace {

/// The recovery after a blow: `normal` seconds, or 2 x AttackTime - 2 in one-blow mode.
double Recovery(const Giants& g, float normal) {
    // With AttackTime 5 a light blow is followed by 4 s, a heavy one or a trample by 5 s, and in
    // one-blow mode each of them by 2 x 5 - 2 = 8 s.
    GameManager* manager = GameManager::instance.Get();
    if (manager && manager->BuildIsOneBlow) return 2.0 * g.AttackTime - 2.0;
    return normal;
}

bool InPlay() {
    GameManager* manager = GameManager::instance.Get();
    return manager && manager->GameIsPlay;
}

/// The object of the player a giant pursues, or null. A giant knows the
/// player as a target it walks to and strikes, not as a Player it calls.
platform::SceneObject* TargetPlayerObject(const Giants& g) {
    const platform::ObjectId id = g.targetPlayer.Id();
    return id.IsValid() ? g.GetWorld().Resolve(id) : nullptr;
}

} // namespace

void Giants::OnFirstFrame() {
    // The routine's opening wait of 1 s lets the base step fill ani and agent before the first
    // pass reads them.
    StartRoutine(IeAttackBuild(platform::Ref<Giants>(this)));
    GiiantsBase::OnFirstFrame();
}

void Giants::SetIndicator() {
    GameData* data = GameData::data.Get();
    const int stage = data ? data->Stage : 1;
    GameManager* manager = GameManager::instance.Get();
    platform::SceneObject* marker = manager ? manager->Prefab_Indicator.Get() : nullptr;
    for (CrucialPoint& entry : crucialPoints) {
        platform::SceneObject* object = entry.point.Get();
        Point* p = object ? object->GetComponent<Point>() : nullptr;
        if (!p) continue;
        p->cPointNum = entry.num;
        p->giants = platform::Ref<Giants>(this);
        p->isChoose = true;
        // Stage 1 leaves the health as it is, stage 3 doubles it (1 + 2 x 0.5). Health and object
        // scale are multiplied in place, so a second call would scale them again.
        entry.health *= 1.0f + static_cast<float>(stage - 1) * 0.5f;
        object->SetLocalScale(object->LocalScale() * entry.Scale);
        if (marker) p->IndicatorObj = platform::ObjectRef(GetWorld().Instantiate(*marker, object));
        object->SetActive(true);
    }
}

// The routine holds only the Ref across waits: after each wait it reads the
// giant again and ends when the giant is gone.
platform::Routine Giants::IeAttackBuild(platform::Ref<Giants> self) {
    co_await platform::WaitSeconds{1.0};
    for (;;) {
        // Start of a pass: wait while the level is not in play.
        while (self && !InPlay())
            co_await platform::NextFrame{};
        if (!self) co_return;
        Giants* g = self.Get();
        if (g->gState == GiantsState::Die) co_return;

        platform::NavMeshAgent* agent = g->agent.Get();
        platform::Animator* ani = g->ani.Get();
        // A hit sets the agent's speed to 0; this brings it back gradually. At speed 3.5 it gains
        // 1.75 per second, so full pace takes about 2 s.
        if (agent && agent->Speed() < g->speed)
            agent->SetSpeed(agent->Speed() + g->speed * 0.5f * g->GetWorld().Time().DeltaTime());

        LevelItem* level = GameManager::instance ? GameManager::instance->levelItem.Get() : nullptr;

        if (g->gState == GiantsState::Idle) {
            Build* target = g->targetBuild.Get();
            if (!target || target->IsDestroyed()) {
                target = level ? level->GetBuild() : nullptr;
                g->targetBuild = platform::Ref<Build>(target);
            }
            if (!target) co_return; // no building left: the giant stands where it is
            if (agent) {
                agent->SetEnabled(true);
                agent->SetDestination(target->Object().Position());
                agent->SetSpeed(g->speed);
            }
            if (ani) ani->SetTrigger("Move");
            g->gState = GiantsState::Move;
        }

        if (g->gState == GiantsState::Move || g->gState == GiantsState::Attack) {
            Build* target = g->targetBuild.Get();
            if (!target || target->IsDestroyed() || target->Health <= 0.0f) {
                g->gState = GiantsState::Idle;
                if (level) {
                    // Matched by reference rather than through the building, which may already be
                    // destroyed.
                    const platform::Ref<Build> gone = g->targetBuild;
                    std::erase_if(level->builds,
                                  [&](const platform::Ref<Build>& b) { return b.SameTarget(gone); });
                }
                g->targetBuild.Reset();
                co_await platform::WaitSeconds{1.0};
                if (!self) co_return;
                // A hit during the wait may have changed the state to ReadyPursue or Die, so the
                // blocks below test it afresh.
                g = self.Get();
            }
        }

        if (g->gState == GiantsState::Move) {
            Build* target = g->targetBuild.Get();
            const platform::Vec3 at = g->Object().Position();
            if (target && platform::Distance(at, target->Object().Position()) < kReach) {
                if (platform::NavMeshAgent* a = g->agent.Get()) {
                    a->SetSpeed(0.0f);
                    a->SetEnabled(false);
                }
                const platform::Vec3 b = target->Object().Position();
                // Aims at the building's x and z but at the giant's own height, so it turns
                // without tilting.
                g->Object().LookAt(platform::Vec3(b.x, at.y, b.z));
                g->gState = GiantsState::Attack;
                if (platform::Animator* a = g->ani.Get()) a->SetTrigger("Idle");
            }
        }

        if (g->gState == GiantsState::Attack) {
            // With Attack 10 and AttackTime 5, a light blow does 10 after 0.5 s and a heavy one 20
            // after 1.5 s.
            const bool heavy = platform::Random::Range(0, 5) == 0;
            if (platform::Animator* a = g->ani.Get()) a->SetTrigger(heavy ? "Attack2" : "Attack1");
            const double windUp = heavy ? 1.5 : 0.5;
            co_await platform::WaitSeconds{windUp};
            if (!self) co_return;
            g = self.Get();
            // Looked up again after the wind-up, since the building may have been destroyed
            // meanwhile.
            if (Build* target = g->targetBuild.Get())
                target->CrucialInjury(heavy ? 2.0f * g->Attack : g->Attack);
            const double recovery = Recovery(*g, heavy ? g->AttackTime : g->AttackTime - 1.0f);
            co_await platform::WaitSeconds{recovery};
            if (!self) co_return;
            g = self.Get();
        }

        if (g->gState == GiantsState::ReadyPursue) {
            if (platform::NavMeshAgent* a = g->agent.Get()) {
                // Attack switched the agent off on arrival, so it must be on again before it gets
                // a destination.
                a->SetEnabled(true);
                if (platform::SceneObject* p = TargetPlayerObject(*g)) a->SetDestination(p->Position());
                a->SetSpeed(g->speed);
            }
            if (platform::Animator* a = g->ani.Get()) a->SetTrigger("Move");
            g->gState = GiantsState::Pursue;
        }

        if (g->gState == GiantsState::Pursue) {
            platform::SceneObject* p = TargetPlayerObject(*g);
            if (p && platform::Distance(g->Object().Position(), p->Position()) < kTrampleReach) {
                if (platform::Animator* a = g->ani.Get()) a->SetTrigger("Trample");
                co_await platform::WaitSeconds{1.0};
                if (!self) co_return;
                g = self.Get();
                if (TargetPlayerObject(*g))
                    g->GetWorld().Events().Send(PlayerStruck{g->targetPlayer, kTrampleHarm});
                const double recovery = Recovery(*g, g->AttackTime);
                co_await platform::WaitSeconds{recovery};
                if (!self) co_return;
                // Skips the follow step below, so the next pass starts with the in-play check and
                // measures the distance anew.
                co_await platform::NextPhysicsStep{};
                continue;
            }
            if (p)
                if (platform::NavMeshAgent* a = g->agent.Get()) a->SetDestination(p->Position());
        }

        // Each pass must suspend here: with a giant walking and nothing else to wait for, the loop
        // would otherwise never hand control back.
        co_await platform::NextPhysicsStep{};
    }
}

} // namespace giants
