#pragma once
// StateMachineBehaviour: code attached to a state of an AnimatorController
// (a sound played when a state is entered, for instance).
//
// The controller holds prototypes; every Animator clones its own instances
// when it first runs, so a behaviour's fields belong to one animator. The
// Animator calls OnStateEnter when its state machine enters the state
// (including the default state when the animator starts) and OnStateExit when
// it leaves it, both in the animation phase of the frame, on the main thread.

#include <memory>
#include <string>

namespace platform {

class Animator;

/// What a behaviour is told about the state it sits on.
struct AnimatorStateInfo {
    int index = -1;
    std::string name;
    float length = 1.0f;
    float normalizedTime = 0.0f;
};

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    /// A copy for one more Animator.
    virtual std::unique_ptr<StateMachineBehaviour> Clone() const = 0;
    /// The animator entered this behaviour's state.
    virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& state) {
        (void)animator;
        (void)state;
    }
    /// The animator left this behaviour's state.
    virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& state) {
        (void)animator;
        (void)state;
    }
};

/// Implements Clone for a behaviour class through its copy constructor.
template <class Derived>
class StateMachineBehaviourOf : public StateMachineBehaviour {
public:
    std::unique_ptr<StateMachineBehaviour> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace platform
