#pragma once
// GiiantsBase: a giant's health, damage reactions, health bar and death (the
// behaviour routine is Giants').
//
// Lifecycle:
//   first frame (the base start step, run by Giants after it started its
//     routine): ani and agent from the giant's own object; gState Idle;
//     numbers 2; health scaled by the game stage (x (1 + (Stage-1) x 0.5) x 4);
//     GHealth and SighSymbol hidden; the level's giant counter refreshed.
//   each frame: stagger recovery (animator speed back to 1 at one unit per
//     second) and the health bar (shown once hurt, turned to the main camera;
//     the lagging bar holds 0.5 s after a burst's first hit, then drains at
//     one bar per second; the holder hides once the delay ran out at fill <= 0).
//   CrucialInjury(harm): damage from a shot; the third hit turns the giant on
//     the player; at 0 it dies once: white body, 50 coins, out of the level's
//     list, counter refreshed, destroyed 5 s later (which ends its routine).
// Damage to a dead giant is ignored; overkill stays in totalHealth.

#include "game/combat/CrucialPoint.h"
#include "game/combat/GiantsState.h"
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/render/Material.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/ui/Image.h"

#include <vector>

namespace giants {

class Build;
class Player;
class Point;

class GiiantsBase : public platform::Component {
public:
    std::vector<CrucialPoint> crucialPoints;     ///< weak points
    std::vector<platform::Ref<Point>> point;     ///< the giant's Point components; nothing reads it
    GiantsState gState = GiantsState::Idle;      ///< current state
    float totalHealth = 100.0f;                  ///< current health (template value before scaling)
    float maxHealth = 100.0f;                    ///< health after scaling at start: the bar's full value
    platform::Ref<platform::Animator> ani;       ///< the animator on the giant's own object
    float speed = 3.5f;                          ///< walking and chasing speed of the agent
    float Attack = 10.0f;                        ///< harm of a light blow on a building
    float AttackTime = 5.0f;                     ///< recovery time after a blow, seconds
    platform::Ref<Build> targetBuild;            ///< the building approached or struck
    platform::Ref<Player> targetPlayer;          ///< the player, once the giant turned on them
    int numbers = 2;                             ///< hits still to take before turning on the player
    platform::Ref<platform::NavMeshAgent> agent; ///< the agent on the giant's own object
    platform::MaterialPtr WhiteMaterial;         ///< the body's material once dead
    platform::Ref<platform::SkinnedMeshRenderer> meshMater; ///< the body renderer
    platform::ObjectRef EffectSmoke;                        ///< smoke object; the player's knock-back centre
    platform::ObjectRef GHealth;                            ///< health bar holder, hidden until hurt
    platform::Ref<platform::Image> GhealthBar;              ///< the bar: health / maxHealth at once
    platform::Ref<platform::Image> GhealthShadow;           ///< the lagging bar behind it
    platform::ObjectRef SighSymbol;                         ///< alert sign, shown when it turns on the player
    float gTime = 0.0f;                                     ///< seconds before the lagging bar drains
    float GBarFillAmount = 1.0f; ///< the fill the bar was last set to (may be negative)

    static constexpr int kCoinsPerKill = 50;
    static constexpr int kCoinsPerPoint = 30;
    static constexpr float kDestroyDelay = 5.0f;
    static constexpr float kShadowHold = 0.5f;

    /// Weak-point damage: each entry numbered `PointNum` loses `harm`; at 0 the
    /// point goes (30 coins, "要害消失"); then SetTotalHealth(). No game code calls it.
    virtual void CrucialInjury(int PointNum, float harm, Point* _p);
    /// Whole-body damage (a shot).
    virtual void CrucialInjury(float harm);
    /// Sets up the weak points; empty here, Giants overrides it.
    virtual void SetIndicator();

    /// Shows the bar at `_health` / `_maxHealth` and starts the lag delay if it is not running.
    void SetGiantsHealth(float _health, float _maxHealth);
    /// totalHealth = the weak points' health; at 0 or below the giant dies without coins.
    void SetTotalHealth();
    /// Activates EffectSmoke (an animation event).
    void ShowSmokeEffect();

    /// "ShowSmokeEffect", "SetIndicator", "SetTotalHealth".
    bool CallOperation(std::string_view name) override;

protected:
    /// The base start step.
    void OnFirstFrame() override;
    /// Stagger recovery and the health bar.
    void OnFrame() override;
    /// The death steps both forms share: "Die", agent off, white body.
    void BecomeDead();
};

} // namespace giants
