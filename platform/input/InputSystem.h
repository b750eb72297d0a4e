#pragma once
// InputSystem: the primary pointer and the keyboard as the frame sees them.
//
// Input is sampled once per frame (the frame's input phase, after the
// physics steps and before the per-frame steps; see World.h). Sampling takes
// the events queued since the last frame (Queue) and those of every source,
// applies them in order and sets this frame's flags:
//   - PointerDown: the pointer went down this frame (true for one frame);
//   - PointerHeld: it is pressed, every frame from the one it went down in
//     to the one before it went up; a press and release within one frame
//     still reads as held in that frame;
//   - PointerUp: it went up this frame (true for one frame);
//   - KeyDown(k): the key went down this frame.
// The physics steps of a frame run before its sampling, so they read the
// flags of the previous frame's sample, each flag during one frame's steps.
// Positions are screen pixels, origin bottom-left, y up.
// Main thread only; an SDL backend or a script feed it through Queue.

#include "platform/core/FrameSystem.h"
#include "platform/core/Math.h"
#include "platform/input/InputEvent.h"
#include "platform/input/InputSource.h"

#include <bitset>
#include <memory>
#include <vector>

namespace platform {

class InputSystem : public FrameSystem {
public:
    /// The world's input system, added if missing.
    static InputSystem& Install(World& world);

    /// An event for the next sample.
    void Queue(const InputEvent& event) { queued_.push_back(event); }
    /// A source polled at every sample.
    void AddSource(std::shared_ptr<InputSource> source);
    void RemoveSource(const std::shared_ptr<InputSource>& source);

    void SampleInput(World& world) override;
    /// Samples now unless this frame was sampled already (other systems that read input call it).
    void EnsureSampled(World& world);

    /// The pointer went down this frame.
    bool PointerDown() const { return down_; }
    /// The pointer is pressed this frame (including the frame it went down).
    bool PointerHeld() const { return held_; }
    /// The pointer went up this frame.
    bool PointerUp() const { return up_; }
    /// Where the pointer is (or was last), in pixels from the bottom-left corner.
    Vec2 PointerPosition() const { return position_; }
    /// The key went down this frame.
    bool KeyDown(Key key) const { return keysDown_.test(static_cast<size_t>(key)); }
    /// The key is pressed.
    bool KeyHeld(Key key) const { return keysHeld_.test(static_cast<size_t>(key)); }
    /// The events applied by this frame's sample, in order (the UI reads presses from them).
    const std::vector<InputEvent>& FrameEvents() const { return frameEvents_; }

    /// The screen (window drawable) size in pixels; the app sets it, headless keeps the default.
    Vec2 ScreenSize() const { return screen_; }
    void SetScreenSize(Vec2 pixels) { screen_ = pixels; }

private:
    std::vector<InputEvent> queued_;
    std::vector<InputEvent> frameEvents_;
    std::vector<std::shared_ptr<InputSource>> sources_;
    std::uint64_t sampledFrame_ = 0;
    bool pressed_ = false;
    bool down_ = false, held_ = false, up_ = false;
    Vec2 position_{0.0f};
    std::bitset<static_cast<size_t>(Key::Count)> keysDown_, keysHeld_;
    Vec2 screen_{1080.0f, 1920.0f};
};

} // namespace platform
