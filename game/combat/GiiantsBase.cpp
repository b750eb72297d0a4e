/*
 * Keeps a giant's health and shows what harm does to it. A shot lowers totalHealth directly,
 * whereas weak-point harm lowers the matching entries and then rebuilds totalHealth as the sum of
 * them all; both routes end in BecomeDead, and the object is destroyed after a delay. Hits change
 * gState, which the behaviour routine reads when it next runs, and leave the animator speed, gTime
 * and the bar's fill for OnFrame to work off. Arrivals and deaths are announced as GiantsChanged,
 * so the level is not called from here.
 */
#include "game/combat/GiiantsBase.h"

#include "game/combat/Build.h"
#include "game/combat/CombatEvents.h"
#include "game/combat/GameManager.h"
#include "game/combat/Point.h"
#include "game/progress/GameData.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace giants {

namespace {

/// The game stage, counted from 1 (1 when no saved progress is loaded).
int GameStage() {
    GameData* data = GameData::data.Get();
    return data ? data->Stage : 1;
}

/// The level's player, the one a giant turns on.
platform::Ref<Player> LevelPlayer() {
    GameManager* manager = GameManager::instance.Get();
    return manager ? manager->_player : platform::Ref<Player>();
}

/// The main camera, looked up once per frame for every giant's bar: the
/// engine's lookup walks every component of the world.
platform::Camera* MainCamera(platform::World& world) {
    static const platform::World* cachedWorld = nullptr;
    static std::uint64_t cachedFrame = 0;
    static platform::Ref<platform::Camera> cached;
    const std::uint64_t frame = world.Time().frameCount;
    // The world is part of the key because a newly loaded one can reach the same frame number; the
    // Ref yields null if the camera is destroyed within the frame.
    if (cachedWorld != &world || cachedFrame != frame) {
        cached = platform::Ref<platform::Camera>(platform::Camera::Main(world));
        cachedWorld = &world;
        cachedFrame = frame;
    }
    return cached.Get();
}

void AddCoins(int coins) {
    if (GameManager* manager = GameManager::instance.Get()) manager->AddCoin += coins;
}

} // namespace

void GiiantsBase::OnFirstFrame() {
    ani = platform::Ref<platform::Animator>(GetComponent<platform::Animator>());
    agent = platform::Ref<platform::NavMeshAgent>(GetComponent<platform::NavMeshAgent>());
    gState = GiantsState::Idle;
    numbers = 2;
    // A template health of 100 gives 400 at stage 1 and 100 x 2 x 4 = 800 at stage 3. maxHealth is
    // taken after scaling, so the giant starts at full health.
    const float scale = (1.0f + static_cast<float>(GameStage() - 1) * 0.5f) * 4.0f;
    totalHealth = totalHealth * scale;
    maxHealth = totalHealth;
    if (platform::SceneObject* holder = GHealth.Get()) holder->SetActive(false);
    if (platform::SceneObject* sign = SighSymbol.Get()) sign->SetActive(false);
    GetWorld().Events().Send(GiantsChanged{});
}

void GiiantsBase::OnFrame() {
    const float dt = GetWorld().Time().DeltaTime();

    // Stagger recovery: the animation is back to full speed half a second after a hit.
    if (platform::Animator* a = ani.Get()) {
        if (a->Speed() < 1.0f)
            a->SetSpeed(a->Speed() + dt);
        else
            a->SetSpeed(1.0f);
    }

    platform::SceneObject* holder = GHealth.Get();
    if (!holder) return;
    if (!holder->ActiveSelf() && totalHealth < maxHealth) holder->SetActive(true);
    if (!holder->ActiveSelf()) return;
    if (platform::Camera* camera = MainCamera(GetWorld())) holder->LookAt(camera->Object().Position());
    if (gTime > 0.0f)
        gTime -= dt;
    else if (GBarFillAmount <= 0.0f)
        holder->SetActive(false);
    // After a hit takes the fill from 1 to 0.8, the lagging bar waits out gTime (0.5 s) and then
    // closes the gap of 0.2 in 0.2 s.
    if (platform::Image* shadow = GhealthShadow.Get())
        if (GBarFillAmount < shadow->FillAmount() && gTime <= 0.0f)
            shadow->SetFillAmount(platform::MoveTowards(shadow->FillAmount(), GBarFillAmount, dt));
}

void GiiantsBase::CrucialInjury(float harm) {
    if (gState == GiantsState::Die) return;
    totalHealth -= harm;

    platform::Animator* a = ani.Get();
    // A trigger still set means the last stagger has not begun to play, so no second one is
    // queued. A giant in Attack is not staggered, which lets its blow play on.
    const bool hitPending = a && (a->IsTriggerSet("Hit1") || a->IsTriggerSet("Hit2"));
    if (gState != GiantsState::Attack && !hitPending) {
        const int which = platform::Random::Range(1, 3);
        if (a) {
            a->SetTrigger("Hit" + std::to_string(which));
            a->SetSpeed(0.5f);
        }
        if (platform::NavMeshAgent* ag = agent.Get()) ag->SetSpeed(0.0f);
    }

    SetGiantsHealth(totalHealth, maxHealth);

    // Runs 2, 1, 0: two hits only count down, and the next one asks for the chase. In Pursue the
    // request is not repeated, as it would restart the chase.
    if (numbers > 0) {
        numbers -= 1;
    } else if (gState != GiantsState::Pursue) {
        gState = GiantsState::ReadyPursue;
        targetPlayer = LevelPlayer();
        if (platform::SceneObject* sign = SighSymbol.Get()) sign->SetActive(true);
    }

    // Comes after the turn to the player, so a killing hit that also triggers it still ends in Die
    // with the sign hidden.
    if (totalHealth <= 0.0f && gState != GiantsState::Die) {
        BecomeDead();
        AddCoins(kCoinsPerKill);
        // The delayed destruction leaves the object in place while listeners handle the event that
        // names it.
        GetWorld().Destroy(Object(), kDestroyDelay);
        // The level drops this giant from its list, then recounts.
        GetWorld().Events().Send(GiantsChanged{platform::Ref<GiiantsBase>(this)});
    }
}

void GiiantsBase::BecomeDead() {
    if (platform::Animator* a = ani.Get()) a->SetTrigger("Die");
    if (platform::NavMeshAgent* ag = agent.Get()) ag->SetEnabled(false);
    gState = GiantsState::Die;
    // A dead giant threatens no one: its alert sign goes with its life.
    if (platform::SceneObject* sign = SighSymbol.Get()) sign->SetActive(false);
    if (platform::SkinnedMeshRenderer* body = meshMater.Get())
        if (WhiteMaterial) body->SetMaterial(WhiteMaterial);
}

void GiiantsBase::SetGiantsHealth(float _health, float _maxHealth) {
    if (platform::SceneObject* holder = GHealth.Get())
        if (!holder->ActiveSelf()) holder->SetActive(true);
    // A giant authored with no health has nothing to show: an empty bar, not a NaN.
    GBarFillAmount = _maxHealth != 0.0f ? _health / _maxHealth : 0.0f;
    if (platform::Image* bar = GhealthBar.Get()) bar->SetFillAmount(GBarFillAmount);
    // Restarting the delay only once it has run out keeps rapid fire from holding the lagging bar
    // back for good.
    if (gTime <= 0.0f) gTime = kShadowHold;
}

void GiiantsBase::CrucialInjury(int PointNum, float harm, Point* _p) {
    for (CrucialPoint& entry : crucialPoints) {
        if (entry.num != PointNum) continue;
        // An entry at 30 hit for 40 is clamped to 0 and pays its coins; at the next hit wasLive is
        // false and nothing is paid.
        const bool wasLive = entry.health > 0.0f;
        entry.health -= harm;
        // The point goes once: a later hit on a point already at 0 pays no second reward.
        if (entry.health <= 0.0f) {
            entry.health = 0.0f;
            if (wasLive) {
                if (_p) {
                    _p->isChoose = false;
                    _p->Object().SetActive(false);
                    if (platform::SceneObject* marker = _p->IndicatorObj.Get()) GetWorld().Destroy(*marker);
                }
                AddCoins(kCoinsPerPoint);
                platform::Log::Info("要害消失");
            }
        }
        SetTotalHealth();
    }
}

void GiiantsBase::SetTotalHealth() {
    // The sum replaces totalHealth, so a giant with an empty weak-point list gets 0 and dies here.
    float sum = 0.0f;
    for (const CrucialPoint& entry : crucialPoints)
        sum += entry.health;
    totalHealth = sum;
    // Death is final: a dead giant does not die again.
    if (totalHealth <= 0.0f && gState != GiantsState::Die) {
        BecomeDead();
        GetWorld().Events().Send(GiantsChanged{});
        platform::Log::Error("巨人死亡");
        GetWorld().Destroy(Object(), kDestroyDelay);
    }
}

void GiiantsBase::SetIndicator() {}

void GiiantsBase::ShowSmokeEffect() {
    if (platform::SceneObject* smoke = EffectSmoke.Get()) smoke->SetActive(true);
}

bool GiiantsBase::CallOperation(std::string_view name) {
    if (name == "ShowSmokeEffect") {
        ShowSmokeEffect();
        return true;
    }
    if (name == "SetIndicator") {
        SetIndicator();
        return true;
    }
    if (name == "SetTotalHealth") {
        SetTotalHealth();
        return true;
    }
    return Component::CallOperation(name);
}

} // namespace giants
