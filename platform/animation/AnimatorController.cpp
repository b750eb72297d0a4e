/*
 * Builds the state machine data that animators read. Transitions refer to states by index, while
 * conditions name their parameters, so a condition can mention a parameter that is declared later.
 * The Add methods append, which keeps indices already handed out valid. Add states first, since
 * behaviours, events and transitions assert that their state indices exist.
 */
#include "platform/animation/AnimatorController.h"

#include <cassert>

namespace platform {

// The condition methods append and return the transition, so calls chain and their conditions must
// hold together.
AnimatorTransition& AnimatorTransition::When(std::string parameter) {
    conditions.push_back({std::move(parameter), ConditionMode::If, 0.0f});
    return *this;
}

AnimatorTransition& AnimatorTransition::WhenNot(std::string parameter) {
    conditions.push_back({std::move(parameter), ConditionMode::IfNot, 0.0f});
    return *this;
}

AnimatorTransition& AnimatorTransition::WhenGreater(std::string parameter, float threshold) {
    conditions.push_back({std::move(parameter), ConditionMode::Greater, threshold});
    return *this;
}

AnimatorTransition& AnimatorTransition::WhenLess(std::string parameter, float threshold) {
    conditions.push_back({std::move(parameter), ConditionMode::Less, threshold});
    return *this;
}

// ExitTime(0.5) on a 0.8 s state lets the transition fire from 0.4 s on.
AnimatorTransition& AnimatorTransition::ExitTime(float normalisedTime) {
    hasExitTime = true;
    exitTime = normalisedTime;
    return *this;
}

AnimatorTransition& AnimatorTransition::ToSelf(bool allowed) {
    canTransitionToSelf = allowed;
    return *this;
}

void AnimatorController::AddParameter(AnimatorParameter p) {
    // The kind is not compared: AddBool after AddTrigger with the same name leaves a trigger.
    if (FindParameter(p.name) >= 0) return;
    parameters_.push_back(std::move(p));
}

void AnimatorController::AddTrigger(std::string name) {
    AddParameter({std::move(name), AnimatorParameterType::Trigger, false, 0.0f});
}

void AnimatorController::AddBool(std::string name, bool initial) {
    AddParameter({std::move(name), AnimatorParameterType::Bool, initial, 0.0f});
}

void AnimatorController::AddFloat(std::string name, float initial) {
    AddParameter({std::move(name), AnimatorParameterType::Float, false, initial});
}

int AnimatorController::AddState(std::string name, std::string clip, float length, float speed) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    s.length = length;
    s.speed = speed;
    states_.push_back(std::move(s));
    return static_cast<int>(states_.size()) - 1;
}

void AnimatorController::AddBehaviour(int state, std::shared_ptr<const StateMachineBehaviour> behaviour) {
    assert(state >= 0 && state < static_cast<int>(states_.size()));
    // A null behaviour is dropped here; Animator calls Clone() on the stored ones without a test.
    if (behaviour) states_[static_cast<size_t>(state)].behaviours.push_back(std::move(behaviour));
}

void AnimatorController::AddEvent(int state, float seconds, std::string operation) {
    assert(state >= 0 && state < static_cast<int>(states_.size()));
    // Kept in the order added, not sorted by time; events passed in one update fire in that order.
    states_[static_cast<size_t>(state)].events.push_back({seconds, std::move(operation)});
}

AnimatorTransition& AnimatorController::AddTransition(int from, int to) {
    // kAnyState is -1 and fails this check; use AddAnyStateTransition for it.
    assert(from >= 0 && from < static_cast<int>(states_.size()));
    assert(to >= 0 && to < static_cast<int>(states_.size()));
    AnimatorTransition t;
    t.from = from;
    t.to = to;
    transitions_.push_back(std::move(t));
    return transitions_.back();
}

AnimatorTransition& AnimatorController::AddAnyStateTransition(int to) {
    assert(to >= 0 && to < static_cast<int>(states_.size()));
    AnimatorTransition t;
    t.from = AnimatorTransition::kAnyState;
    t.to = to;
    transitions_.push_back(std::move(t));
    return transitions_.back();
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters_.size(); ++i)
        if (parameters_[i].name == name) return static_cast<int>(i);
    return -1;
}

// AddState accepts a name twice; the first match is returned, so a later namesake is reached by
// index alone.
int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

} // namespace platform
