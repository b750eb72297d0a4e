#pragma once
// Animator: runs an AnimatorController's state machine for one scene object.
//
// The controller is shared data; the parameter values (triggers, bools,
// floats), the current state and the behaviour instances are this
// animator's own, so copies of a template never share a trigger.
//
// Lifecycle: when the component is enabled (object activated) it registers
// with the world's AnimationSystem; at its next animation update it enters
// the controller's default state (behaviours hear OnStateEnter). Every
// activation starts again from the default state; parameter values are kept.
// While disabled nothing advances and set triggers stay set. At time scale 0
// nothing advances either (no update runs at all: no transition, no
// OnStateEnter) unless useUnscaledTime is set, which runs the animator on the
// frame's unscaled delta whatever the time scale (animations of a pause menu).
//
// Each animation update (the frame's animation phase, see World.h):
//   1. a state asked for with Play() is entered;
//   2. otherwise the current state's time advances by
//      delta x speed factor x the state's own speed;
//   3. the state's events whose clip time was passed call their operation on
//      the object's components (an event at 0 fires in the update that
//      entered the state, or the next one after a transition, see AnimationEvents.h);
//   4. at most one transition is taken (any-state transitions first, then the
//      current state's own, each in the order added); it consumes the
//      triggers its conditions name, the old state's behaviours hear
//      OnStateExit and the new one's OnStateEnter, and the new state starts
//      at time 0.
// A trigger set stays set until a transition consumes it or ResetTrigger.
// A parameter name the controller does not declare logs one error line per
// animator and name, and is otherwise ignored.

#include "platform/animation/AnimatorController.h"
#include "platform/core/Component.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Animator : public Component {
    GIANTS_COMPONENT(Animator)
public:
    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller);
    /// A copy shares the controller, the speed factor and useUnscaledTime; its parameters start at their
    /// initial values and it starts in the default state (a live original's set triggers stay behind).
    Animator(const Animator& other);

    /// Replaces the controller: parameters go back to their initial values, the
    /// default state is entered at the next update.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& Controller() const { return controller_; }

    // --- Parameters ----------------------------------------------------------
    /// Sets a trigger; it stays set until a transition consumes it or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// True while the trigger is set and not yet consumed.
    bool IsTriggerSet(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    /// Runs on unscaled time: advances and takes transitions while the game is
    /// paused (time scale 0), at the real frame rate. Off: the game's scaled time.
    bool useUnscaledTime = false;

    // --- Speed and state ------------------------------------------------------
    /// The speed factor: every state's time runs at this multiple (0 freezes).
    float Speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    /// The state the machine is in (index -1 before the first update).
    AnimatorStateInfo CurrentState() const;
    /// Name of the current state, empty before the first update.
    std::string CurrentStateName() const;
    bool IsInState(std::string_view name) const;
    /// Time in the current state divided by its length (1 = one pass of the clip; keeps growing).
    float NormalizedTime() const;
    /// Seconds of clip time spent in the current state.
    float StateTime() const { return stateTime_; }
    /// The current state's clip name (for a renderer), empty if none.
    std::string CurrentClip() const;
    /// Jumps to a state at the next update, at `normalizedTime`. False (and an error line) for an unknown
    /// state.
    bool Play(std::string_view state, float normalizedTime = 0.0f);

    /// The animation update (called by AnimationSystem; tests may call it directly).
    void Update(float delta);

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    struct Value {
        bool b = false;
        float f = 0.0f;
    };
    int Param(std::string_view name, AnimatorParameterType type, bool quiet = false) const;
    void ResetValues();
    bool ConditionsHold(const AnimatorTransition& t) const;
    void EnterState(int index, float normalizedTime);
    void ExitState();
    bool FireStateEvents();
    AnimatorStateInfo Info(int index) const;
    std::vector<std::shared_ptr<StateMachineBehaviour>>& BehavioursOf(int index);

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<Value> values_;
    float speed_ = 1.0f;
    int state_ = -1;
    float stateTime_ = 0.0f;
    bool needsEnter_ = true;
    float eventsFrom_ = 0.0f;  // state time up to which the state's events have fired
    bool eventsFresh_ = false; // the state was just entered: an event at its entry time fires
    int pendingPlay_ = -1;
    float pendingPlayTime_ = 0.0f;
    // Behaviour instances per state, cloned from the controller's prototypes on first use.
    std::vector<std::vector<std::shared_ptr<StateMachineBehaviour>>> behaviours_;
    std::vector<bool> behavioursMade_;
    mutable std::set<std::string, std::less<>> warned_;
};

} // namespace platform
