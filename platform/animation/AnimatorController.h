#pragma once
// AnimatorController: a state machine defined as data, shared by every
// Animator that uses it (templates and their copies hold the same
// shared_ptr). It only describes; the running state and the parameter values
// live in each Animator, so two copies of a template never share a trigger.
//
//   auto c = std::make_shared<AnimatorController>("Giant");
//   c->AddTrigger("Move");
//   int idle = c->AddState("Idle", "idle", 1.0f);
//   int walk = c->AddState("Walk", "walk", 0.8f);
//   c->AddTransition(idle, walk).When("Move");
//   c->AddAnyStateTransition(idle).When("Idle");
//
// Transitions are instant (no blend) and are taken in the animation phase of
// the frame: the any-state transitions first, in the order added, then the
// current state's own. A transition fires when every condition holds and,
// if it has an exit time, once the state's normalised time has reached it.
// Firing consumes the triggers its conditions name.

#include "platform/animation/AnimationClip.h"
#include "platform/animation/StateMachineBehaviour.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The kind of a controller parameter.
enum class AnimatorParameterType { Trigger, Bool, Float };

/// A named parameter with its value at start.
struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    bool defaultBool = false;
    float defaultFloat = 0.0f;
};

/// One state: which clip it shows, how long that clip is, how fast it plays.
struct AnimatorState {
    std::string name;
    std::string clip;    ///< clip name for the renderer
    float length = 1.0f; ///< clip length in seconds (normalised time 1 = one pass)
    float speed = 1.0f;  ///< multiplies the animator's speed factor
    bool loop = true;    ///< normalised time keeps growing either way; a renderer wraps it when looping
    /// Prototypes of the behaviours on this state; every Animator clones its own.
    std::vector<std::shared_ptr<const StateMachineBehaviour>> behaviours;
    /// Operations called at times of the state's clip (seconds), see AnimationEvents.h.
    std::vector<ClipEvent> events;
};

/// How a condition compares its parameter.
enum class ConditionMode {
    If,      ///< trigger set / bool true
    IfNot,   ///< bool false
    Greater, ///< float > threshold
    Less,    ///< float < threshold
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState; ///< source state index, or kAnyState
    int to = 0;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f; ///< normalised time of the source state at which it may fire
    /// Only for any-state transitions: may it fire while already in `to`?
    bool canTransitionToSelf = false;

    /// Adds a condition: a trigger set or a bool true.
    AnimatorTransition& When(std::string parameter);
    /// Adds a condition: a bool false.
    AnimatorTransition& WhenNot(std::string parameter);
    AnimatorTransition& WhenGreater(std::string parameter, float threshold);
    AnimatorTransition& WhenLess(std::string parameter, float threshold);
    /// Lets the transition fire only from normalised time `normalisedTime` on.
    AnimatorTransition& ExitTime(float normalisedTime);
    AnimatorTransition& ToSelf(bool allowed = true);
};

class AnimatorController {
public:
    explicit AnimatorController(std::string name = {}) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }

    /// Declares a parameter. Declaring a name twice keeps the first declaration.
    void AddTrigger(std::string name);
    void AddBool(std::string name, bool initial = false);
    void AddFloat(std::string name, float initial = 0.0f);

    /// Adds a state and returns its index. The first state added is the default state.
    int AddState(std::string name, std::string clip = {}, float length = 1.0f, float speed = 1.0f);
    /// Makes another state the one an Animator starts in.
    void SetDefaultState(int index) { defaultState_ = index; }
    /// Attaches a behaviour prototype to a state.
    void AddBehaviour(int state, std::shared_ptr<const StateMachineBehaviour> behaviour);

    /// Calls `operation` on the animator's object when the state's clip time passes `seconds`.
    void AddEvent(int state, float seconds, std::string operation);

    /// A transition from `from` to `to`; add its conditions on the returned reference
    /// (valid until the next Add*Transition).
    AnimatorTransition& AddTransition(int from, int to);
    /// A transition from any state to `to`.
    AnimatorTransition& AddAnyStateTransition(int to);

    const std::vector<AnimatorParameter>& Parameters() const { return parameters_; }
    const std::vector<AnimatorState>& States() const { return states_; }
    std::vector<AnimatorState>& MutableStates() { return states_; }
    const std::vector<AnimatorTransition>& Transitions() const { return transitions_; }
    int DefaultState() const { return defaultState_; }

    /// Index of a parameter, or -1.
    int FindParameter(std::string_view name) const;
    /// Index of a state, or -1.
    int FindState(std::string_view name) const;

private:
    void AddParameter(AnimatorParameter p);

    std::string name_;
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorState> states_;
    std::vector<AnimatorTransition> transitions_;
    int defaultState_ = 0;
};

} // namespace platform
