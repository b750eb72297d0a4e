/*
 * Runs one clip's clock for a scene object and tells what that clip's curves are worth at the
 * current time. Play picks the clip and rewinds it, Update moves time_ and fires the events passed
 * on the way, and Value samples the curves at time_. An event's operation may call Play on this
 * same player, so Update and FireEvents compare plays_ with the count they started from. Enabling
 * joins the AnimationSystem, disabling leaves it.
 */
#include "platform/animation/ClipPlayer.h"

#include "platform/animation/AnimationEvents.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

#include <cmath>

namespace platform {

void ClipPlayer::AddClip(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    if (defaultClip_.empty()) defaultClip_ = clip->name;
    // Replacing a clip leaves current_ alone, so an old version that is playing runs on until the
    // next Play looks the name up again.
    for (auto& c : clips_)
        if (c->name == clip->name) {
            c = std::move(clip);
            return;
        }
    clips_.push_back(std::move(clip));
}

const AnimationClip* ClipPlayer::FindClip(std::string_view name) const {
    for (const auto& c : clips_)
        if (c->name == name) return c.get();
    return nullptr;
}

float ClipPlayer::ClipLength(std::string_view name) const {
    const AnimationClip* c = FindClip(name);
    return c ? c->length : 0.0f;
}

bool ClipPlayer::Play(std::string_view name) {
    for (const auto& c : clips_)
        if (c->name == name) {
            current_ = c;
            time_ = 0.0f;
            playing_ = true;
            freshStart_ = true;
            ++plays_;
            return true;
        }
    Log::Error("clip player of \"" + Object().Name() + "\": no clip \"" + std::string(name) + "\"");
    return false;
}

bool ClipPlayer::Play() {
    return Play(defaultClip_);
}

void ClipPlayer::Stop() {
    playing_ = false;
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
    return playing_ && current_ && current_->name == name;
}

std::string ClipPlayer::CurrentClip() const {
    return current_ ? current_->name : std::string();
}

float ClipPlayer::NormalizedTime() const {
    return current_ && current_->length > 0.0f ? time_ / current_->length : 0.0f;
}

float ClipPlayer::Value(std::string_view property, float fallback) const {
    if (!current_) return fallback;
    const ClipCurve* curve = current_->FindCurve(property);
    if (!curve) return fallback;
    float t = time_;
    // time_ keeps growing while a clip loops, so it is wrapped here: at 2.5 s, a looping clip of 1
    // s is sampled at 0.5 s.
    if (current_->loop && current_->length > 0.0f) t = std::fmod(t, current_->length);
    return curve->Sample(t);
}

void ClipPlayer::FireEvents(float from, float to) {
    // Held by a local: an operation may replace this player's clips.
    const auto clip = current_;
    const int plays = plays_;
    ForEachEventCrossed(
        clip->events, clip->length, clip->loop, from, to, freshStart_, [&](const ClipEvent& e) {
            CallAnimationEvent(Object(), e.operation, "clip \"" + clip->name + "\"");
            return plays_ == plays; // an operation played another clip: its events wait for its own update
        });
}

void ClipPlayer::Update(float delta) {
    if (!playing_ || !current_) return;
    const float from = time_;
    float to = time_ + delta;
    // A step past the end is cut to the length: from 0.9 s in a 1 s clip, a delta of 0.3 gives
    // 1.0, not 1.2.
    if (!current_->loop && to >= current_->length) to = current_->length;
    time_ = to;
    const int plays = plays_;
    FireEvents(from, to);
    if (plays_ != plays) return; // restarted from an event: the new clip starts fresh next update
    freshStart_ = false;
    // Comes after FireEvents, so events in the final step still run with playing_ true; time_
    // stays at the length for Value.
    if (!current_->loop && time_ >= current_->length) playing_ = false;
}

void ClipPlayer::OnEnabled() {
    GetWorld().GetOrAddSystem<AnimationSystem>().Add(*this);
    if (playAutomatically && !defaultClip_.empty()) Play();
}

void ClipPlayer::OnDisabled() {
    if (auto* s = GetWorld().GetSystem<AnimationSystem>()) s->Remove(*this);
}

} // namespace platform
