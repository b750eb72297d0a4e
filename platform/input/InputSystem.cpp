/*
 * Turns the events queued or polled for a frame into pointer and key state. SampleInput does the
 * work and EnsureSampled lets a reader trigger it early; sampledFrame_ stops a second pass from
 * clearing that frame's flags. Whether the pointer and keys are held carries over between frames,
 * while the down and up flags start afresh.
 */
#include "platform/input/InputSystem.h"

#include "platform/core/World.h"

#include <algorithm>

namespace platform {

InputSystem& InputSystem::Install(World& world) {
    return world.GetOrAddSystem<InputSystem>();
}

void InputSystem::AddSource(std::shared_ptr<InputSource> source) {
    if (source) sources_.push_back(std::move(source));
}

void InputSystem::RemoveSource(const std::shared_ptr<InputSource>& source) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void InputSystem::EnsureSampled(World& world) {
    if (sampledFrame_ != world.Time().frameCount) SampleInput(world);
}

void InputSystem::SampleInput(World& world) {
    // Frame 0 is exempt because sampledFrame_ also starts at 0 and would otherwise look already
    // sampled.
    if (sampledFrame_ == world.Time().frameCount && world.Time().frameCount != 0) return;
    sampledFrame_ = world.Time().frameCount;
    frameEvents_.clear();
    // The swap empties the queue and puts its events ahead of those the sources append.
    frameEvents_.swap(queued_);
    for (const auto& s : sources_)
        s->Poll(sampledFrame_, frameEvents_);

    down_ = up_ = false;
    keysDown_.reset();
    for (const InputEvent& e : frameEvents_) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
            if (!pressed_) down_ = true;
            pressed_ = true;
            position_ = e.position;
            break;
        case InputEvent::Type::PointerMove:
            position_ = e.position;
            break;
        case InputEvent::Type::PointerUp:
            if (pressed_) up_ = true;
            pressed_ = false;
            position_ = e.position;
            break;
        case InputEvent::Type::KeyDown:
            // Tested before the held bit is set, so a repeated KeyDown without a release does not
            // count as a new press.
            if (!keysHeld_.test(static_cast<size_t>(e.key))) keysDown_.set(static_cast<size_t>(e.key));
            keysHeld_.set(static_cast<size_t>(e.key));
            break;
        case InputEvent::Type::KeyUp:
            keysHeld_.reset(static_cast<size_t>(e.key));
            break;
        }
    }
    // Held covers the frame of the press and every frame while pressed; a frame that
    // only saw the release is not held.
    held_ = pressed_ || (down_ && up_);
}

} // namespace platform
