#include "platform/animation/AnimationSystem.h"

#include "platform/animation/Animator.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/World.h"

#include <algorithm>
#include <optional>

namespace platform {
namespace {

template <class T>
void AddUnique(std::vector<Ref<T>>& list, T& item) {
    Ref<T> r(item);
    for (const auto& x : list)
        if (x.SameTarget(r)) return;
    list.push_back(r);
}

template <class T>
void RemoveItem(std::vector<Ref<T>>& list, T& item) {
    Ref<T> r(item);
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const Ref<T>& x) { return x.SameTarget(r) || !x; }),
        list.end());
}

} // namespace

AnimationSystem& AnimationSystem::Install(World& world) {
    return world.GetOrAddSystem<AnimationSystem>();
}

void AnimationSystem::Add(Animator& animator) {
    AddUnique(animators_, animator);
}
void AnimationSystem::Remove(Animator& animator) {
    RemoveItem(animators_, animator);
}
void AnimationSystem::Add(ClipPlayer& player) {
    AddUnique(players_, player);
}
void AnimationSystem::Remove(ClipPlayer& player) {
    RemoveItem(players_, player);
}

void AnimationSystem::Animate(World& world, float delta) {
    const FrameTime& time = world.Time();
    // At time scale 0 the game stands still: a scaled animator takes no transition
    // (its state-enter sounds stay silent) and a scaled clip fires no event.
    const bool paused = time.timeScale <= 0.0f;
    const auto deltaFor = [&](bool unscaled) -> std::optional<float> {
        if (unscaled) return time.unscaledDeltaTime;
        if (paused) return std::nullopt;
        return delta;
    };
    // Copies: behaviours and clip events may enable or disable animators.
    const auto animators = animators_;
    for (const auto& a : animators)
        if (Animator* p = a.Get(); p && p->IsActiveAndEnabled())
            if (const auto d = deltaFor(p->useUnscaledTime)) p->Update(*d);
    const auto players = players_;
    for (const auto& c : players)
        if (ClipPlayer* p = c.Get(); p && p->IsActiveAndEnabled())
            if (const auto d = deltaFor(p->useUnscaledTime)) p->Update(*d);
    // Entries of destroyed components read as empty: drop them.
    animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const auto& r) { return !r; }),
                     animators_.end());
    players_.erase(std::remove_if(players_.begin(), players_.end(), [](const auto& r) { return !r; }),
                   players_.end());
}

} // namespace platform
