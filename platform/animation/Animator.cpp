/*
 * Plays an AnimatorController's states for one object. Setters and Play() just record what is
 * wanted; Update acts on it by entering a state or advancing time, then firing clip events, then
 * taking at most one transition. Values and behaviour lists run parallel to the controller's
 * lists, so its indices are used directly here. Behaviours and event operations can call back into
 * the animator in mid-update, so several steps check afterwards whether the controller or state is
 * still the same.
 */
#include "platform/animation/Animator.h"

#include "platform/animation/AnimationEvents.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace platform {

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
    SetController(std::move(controller));
}

// Members missing from the list keep their in-class defaults: the copy has no state, no pending
// jump and no behaviour instances, and clones its own on first use.
Animator::Animator(const Animator& other)
    : Component(other), useUnscaledTime(other.useUnscaledTime), controller_(other.controller_),
      speed_(other.speed_) {
    ResetValues();
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    ResetValues();
    // A state_ of -1 also tells an Update further up the call stack that a callback swapped the
    // controller. The old state's behaviours get no OnStateExit.
    state_ = -1;
    stateTime_ = 0.0f;
    needsEnter_ = true;
    pendingPlay_ = -1;
    behaviours_.clear();
    behavioursMade_.clear();
}

// Builds one value per parameter in declared order, so an index from FindParameter also fits
// values_.
void Animator::ResetValues() {
    values_.clear();
    if (!controller_) return;
    for (const AnimatorParameter& p : controller_->Parameters())
        values_.push_back({p.defaultBool, p.defaultFloat});
}

// Looks the name up and checks its kind; a declared name of another kind is treated like a missing
// one and gives -1.
int Animator::Param(std::string_view name, AnimatorParameterType type, bool quiet) const {
    const int i = controller_ ? controller_->FindParameter(name) : -1;
    if (i >= 0 && controller_->Parameters()[static_cast<size_t>(i)].type == type) return i;
    // Keyed by name alone: once a name is reported as a missing bool, asking for it as a float
    // logs nothing.
    if (!quiet && warned_.find(name) == warned_.end()) {
        warned_.emplace(name);
        const char* kind = type == AnimatorParameterType::Trigger ? "trigger"
                           : type == AnimatorParameterType::Bool  ? "bool"
                                                                  : "float";
        std::string owner = Object().Name();
        Log::Error("animator of \"" + owner + "\": no " + kind + " parameter \"" + std::string(name) + "\"");
    }
    return -1;
}

void Animator::SetTrigger(std::string_view name) {
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) values_[static_cast<size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0)
        values_[static_cast<size_t>(i)].b = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Trigger);
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int i = Param(name, AnimatorParameterType::Bool); i >= 0) values_[static_cast<size_t>(i)].b = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[static_cast<size_t>(i)].b;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (int i = Param(name, AnimatorParameterType::Float); i >= 0) values_[static_cast<size_t>(i)].f = value;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = Param(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[static_cast<size_t>(i)].f : 0.0f;
}

// An index outside the state list, such as -1 before the first update, gives a default info. Time
// is known for the current state alone, so another index reports 0.
AnimatorStateInfo Animator::Info(int index) const {
    AnimatorStateInfo info;
    if (!controller_ || index < 0 || index >= static_cast<int>(controller_->States().size())) return info;
    const AnimatorState& s = controller_->States()[static_cast<size_t>(index)];
    info.index = index;
    info.name = s.name;
    info.length = s.length;
    info.normalizedTime = index == state_ ? NormalizedTime() : 0.0f;
    return info;
}

AnimatorStateInfo Animator::CurrentState() const {
    return Info(state_);
}

std::string Animator::CurrentStateName() const {
    return Info(state_).name;
}

bool Animator::IsInState(std::string_view name) const {
    // Without the state_ test an empty name would match before the first update.
    return state_ >= 0 && CurrentStateName() == name;
}

float Animator::NormalizedTime() const {
    if (!controller_ || state_ < 0) return 0.0f;
    const float length = controller_->States()[static_cast<size_t>(state_)].length;
    // Not wrapped: 1.2 s in a 0.8 s state gives 1.5. A state without length stays at 0, so an exit
    // time above 0 is not reached there.
    return length > 0.0f ? stateTime_ / length : 0.0f;
}

std::string Animator::CurrentClip() const {
    if (!controller_ || state_ < 0) return {};
    return controller_->States()[static_cast<size_t>(state_)].clip;
}

bool Animator::Play(std::string_view state, float normalizedTime) {
    const int i = controller_ ? controller_->FindState(state) : -1;
    if (i < 0) {
        Log::Error("animator of \"" + (Object().Name()) + "\": no state \"" + std::string(state) + "\"");
        return false;
    }
    pendingPlay_ = i;
    pendingPlayTime_ = normalizedTime;
    return true;
}

std::vector<std::shared_ptr<StateMachineBehaviour>>& Animator::BehavioursOf(int index) {
    const size_t n = controller_->States().size();
    // A changed state count drops the existing instances of every state, to be cloned again on
    // demand.
    if (behaviours_.size() != n) {
        behaviours_.assign(n, {});
        behavioursMade_.assign(n, false);
    }
    const size_t i = static_cast<size_t>(index);
    if (!behavioursMade_[i]) {
        behavioursMade_[i] = true;
        for (const auto& prototype : controller_->States()[i].behaviours)
            behaviours_[i].push_back(std::shared_ptr<StateMachineBehaviour>(prototype->Clone()));
    }
    return behaviours_[i];
}

void Animator::ExitState() {
    if (state_ < 0) return;
    const AnimatorStateInfo info = Info(state_);
    // A copy: a behaviour may swap the controller from inside its callback.
    auto list = BehavioursOf(state_);
    for (auto& b : list)
        b->OnStateExit(*this, info);
}

bool Animator::FireStateEvents() {
    // Holding the controller keeps `s` alive when an operation replaces it.
    const auto controller = controller_;
    const int state = state_;
    const AnimatorState& s = controller->States()[static_cast<size_t>(state)];
    const float from = eventsFrom_;
    const bool fresh = eventsFresh_;
    // The window is closed before any operation runs, and also for a state without events, so the
    // next update starts from here.
    eventsFrom_ = stateTime_;
    eventsFresh_ = false;
    if (s.events.empty()) return true;
    const std::string what = "animation state \"" + s.name + "\"";
    ForEachEventCrossed(s.events, s.length, s.loop, from, stateTime_, fresh, [&](const ClipEvent& e) {
        CallAnimationEvent(Object(), e.operation, what);
        return controller_ == controller && state_ == state; // an event that changed the state ends the rest
    });
    // False tells Update to stop. Play() called from an event just records a request, so the
    // result stays true.
    return controller_ == controller && state_ == state;
}

void Animator::EnterState(int index, float normalizedTime) {
    state_ = index;
    const float length = controller_->States()[static_cast<size_t>(index)].length;
    // A normalizedTime of 0.5 in a 0.8 s state starts at 0.4 s.
    stateTime_ = normalizedTime * (length > 0.0f ? length : 0.0f);
    eventsFrom_ = stateTime_;
    eventsFresh_ = true;
    const AnimatorStateInfo info = Info(index);
    auto list = BehavioursOf(index);
    const auto controller = controller_;
    for (auto& b : list) {
        b->OnStateEnter(*this, info);
        if (controller_ != controller) return; // swapped from a behaviour: the old state is gone
    }
}

// Conditions are joined by "and"; an empty list holds, which lets an exit time alone drive a
// transition. A float equal to the threshold meets neither Greater nor Less.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        const int i = controller_->FindParameter(c.parameter);
        // An undeclared parameter blocks the transition without an error line, even under IfNot.
        if (i < 0) return false;
        const Value& v = values_[static_cast<size_t>(i)];
        switch (c.mode) {
        case ConditionMode::If:
            if (!v.b) return false;
            break;
        case ConditionMode::IfNot:
            if (v.b) return false;
            break;
        case ConditionMode::Greater:
            if (!(v.f > c.threshold)) return false;
            break;
        case ConditionMode::Less:
            if (!(v.f < c.threshold)) return false;
            break;
        }
    }
    return true;
}

void Animator::Update(float delta) {
    if (!controller_ || controller_->States().empty()) return;
    // Parameters can be added to the controller after it was set; a changed count resets every
    // value, including set triggers.
    if (values_.size() != controller_->Parameters().size()) ResetValues();
    const int stateCount = static_cast<int>(controller_->States().size());
    if (needsEnter_) {
        needsEnter_ = false;
        state_ = -1;
        // A state asked for before the first update is where the animator starts.
        const int d = pendingPlay_ >= 0 ? pendingPlay_ : controller_->DefaultState();
        const float at = pendingPlay_ >= 0 ? pendingPlayTime_ : 0.0f;
        pendingPlay_ = -1;
        EnterState(d >= 0 && d < stateCount ? d : 0, at);
        if (!controller_ || state_ < 0) return;
    } else if (pendingPlay_ >= 0) {
        const int target = pendingPlay_;
        pendingPlay_ = -1;
        ExitState();
        EnterState(target, pendingPlayTime_);
        if (!controller_ || state_ < 0) return;
    } else {
        stateTime_ += delta * speed_ * controller_->States()[static_cast<size_t>(state_)].speed;
    }
    if (pendingPlay_ >= 0) return; // a behaviour asked for a state: that wins at the next update
    if (!FireStateEvents()) return;

    const float normalized = NormalizedTime();
    const auto controller = controller_; // keeps the transition list alive through callbacks
    const AnimatorTransition* chosen = nullptr;
    // Pass 0 looks at any-state transitions, pass 1 at those leaving state_; the first match wins,
    // so the order of adding is the priority.
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
        for (const AnimatorTransition& t : controller->Transitions()) {
            const bool any = t.from == AnimatorTransition::kAnyState;
            if (pass == 0 ? !any : (any || t.from != state_)) continue;
            if (any && t.to == state_ && !t.canTransitionToSelf) continue;
            if (t.hasExitTime && normalized < t.exitTime) continue;
            if (!ConditionsHold(t)) continue;
            chosen = &t;
            break;
        }
    }
    if (!chosen) return;
    // Triggers are cleared before the callbacks, so one set again by OnStateExit or OnStateEnter
    // survives for a later update. Bools and floats stay as they are.
    for (const AnimatorCondition& c : chosen->conditions) {
        const int i = controller->FindParameter(c.parameter);
        if (i >= 0 && controller->Parameters()[static_cast<size_t>(i)].type == AnimatorParameterType::Trigger)
            values_[static_cast<size_t>(i)].b = false;
    }
    const int target = chosen->to;
    ExitState();
    // After a swap in OnStateExit, `target` would be an index into another controller's states.
    if (controller_ != controller) return;
    EnterState(target, 0.0f);
}

void Animator::OnEnabled() {
    needsEnter_ = true;
    pendingPlay_ = -1;
    GetWorld().GetOrAddSystem<AnimationSystem>().Add(*this);
}

// state_ and stateTime_ are left alone, so queries on a disabled animator still report its last
// state.
void Animator::OnDisabled() {
    if (auto* s = GetWorld().GetSystem<AnimationSystem>()) s->Remove(*this);
}

} // namespace platform
