#pragma once
// PhysicsSystem: the physics world of one World (a FrameSystem).
//
// It owns the simulation and every solid in it. Colliders, character
// controllers and rigid bodies join and leave it by themselves (see their
// headers); game code reaches it with PhysicsSystem::Of(world) or uses the
// static queries of Physics.h.
//
// Each physics step (PhysicsStep, after every component's OnPhysicsStep):
//   1. every collider's solid is moved to its object's current transform;
//   2. colliders that moved farther than about half their own size since the
//      last step are swept from their old to their new place, so a fast
//      mover cannot pass through a thin collider without a trigger contact;
//   3. dynamic rigid bodies get their pending forces and are simulated one
//      fixed step, then move their objects;
//   4. overlaps that began in this step are gathered.
// AfterPhysicsStep then calls OnTriggerEnter on both objects of every overlap
// that began (never from inside the simulation). A contact whose collider was
// disabled or destroyed by an earlier handler of the same step is dropped.
//
// Queries (ray casts, character moves) first bring every solid up to date
// once per frame and per physics step, so objects moved by code are seen.
//
// Main thread only. The system outlives every scene object of its World.

#include "platform/core/FrameSystem.h"
#include "platform/core/Math.h"
#include "platform/physics/RaycastHit.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class World;
class Collider;
class CharacterController;
class Rigidbody;

class PhysicsSystem : public FrameSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    /// The physics system of `world`, added on first use.
    static PhysicsSystem& Of(World& world);

    void PhysicsStep(World& world, float fixedDelta) override;
    void AfterPhysicsStep(World& world) override;

    /// Nearest hit within `maxDistance` among colliders on layers of `layerMask`.
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit* hit);
    /// Every hit, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance, int layerMask);
    /// Bullet's own closest-hit ray test on the same world, without layer
    /// filtering or hit conversion: the baseline the benchmark measures
    /// Raycast against. Returns the hit distance, or a negative value.
    float RaycastNative(const Ray& ray, float maxDistance);

    /// Brings every solid to its object's current transform now.
    void SyncTransforms();
    Vec3 Gravity() const;
    void SetGravity(const Vec3& gravity);

    /// Colliders currently in the world (enabled, on active objects).
    int ColliderCount() const;
    /// Objects inside the simulation (colliders plus simulated bodies).
    int NativeObjectCount() const;
    /// Overlapping collider pairs being tracked for trigger contacts.
    int TrackedOverlapCount() const;

private:
    friend class Collider;
    friend class CharacterController;
    friend class Rigidbody;
    struct Impl;

    void RegisterCollider(Collider& collider);
    static void UnregisterCollider(Collider& collider);
    void RegisterBody(Rigidbody& body);
    static void UnregisterBody(Rigidbody& body);
    std::uint32_t MoveController(CharacterController& controller, const Vec3& motion);

    std::unique_ptr<Impl> impl_;
};

} // namespace platform
