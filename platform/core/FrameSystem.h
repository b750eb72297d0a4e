#pragma once
// A FrameSystem is an engine service that takes part in the frame: physics,
// navigation, input, animation, audio, rendering. World calls each system's
// hooks at fixed points of the frame (see World::Frame for the order).
// Systems are owned by the World and outlive every scene object, so
// components can unregister from them in OnDisabled / OnDestroyed.

#include <string>

namespace platform {

class World;

class FrameSystem {
public:
    virtual ~FrameSystem() = default;

    /// A scene finished loading (its objects exist and were created).
    virtual void OnSceneLoaded(World& world, const std::string& sceneName) {
        (void)world;
        (void)sceneName;
    }
    /// One fixed step of simulation, after every component's physics step.
    virtual void PhysicsStep(World& world, float fixedDelta) {
        (void)world;
        (void)fixedDelta;
    }
    /// After PhysicsStep of every system: report the contacts gathered in the step.
    virtual void AfterPhysicsStep(World& world) { (void)world; }
    /// Sample input for this frame.
    virtual void SampleInput(World& world) { (void)world; }
    /// After every component's per-frame step (navigation agents move here).
    virtual void AfterFrameStep(World& world, float delta) {
        (void)world;
        (void)delta;
    }
    /// The animation update: state machines take transitions.
    virtual void Animate(World& world, float delta) {
        (void)world;
        (void)delta;
    }
    /// Draw the frame.
    virtual void Render(World& world) { (void)world; }
    /// The immediate-mode GUI pass.
    virtual void Gui(World& world) { (void)world; }
    /// After deferred destruction took effect: the frame is over.
    virtual void EndFrame(World& world) { (void)world; }
};

} // namespace platform
