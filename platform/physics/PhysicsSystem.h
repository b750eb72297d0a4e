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
//   2. colliders whose motion since the last step (a dynamic body's
//      simulation, a character controller's Move, Rigidbody::MovePosition)
//      is longer than about half their own size are swept along it, so a
//      fast mover cannot pass through a thin collider without a trigger
//      contact. A transform set by code is a teleport: the sweep starts
//      again from where it put the collider;
//   3. dynamic rigid bodies get their pending forces and are simulated one
//      fixed step (small fast ones continuously, see Rigidbody.h), then move
//      their objects;
//   4. overlaps that began in this step are gathered.
// AfterPhysicsStep then calls OnTriggerEnter on both objects of every overlap
// that began (never from inside the simulation). A contact whose collider was
// disabled (or its object deactivated) by an earlier handler of the same step
// is dropped. Destruction is deferred: a collider destroyed earlier in the
// frame still takes part in contacts until the frame ends.
//
// Queries (ray casts, character moves) see every transform as it is when they
// run: each one first re-reads the colliders whose object or an ancestor was
// moved, turned, scaled or re-parented since the last query, so a cast right
// after a SetPosition in the same frame sees the new place; while the world's
// scene change count (World::SceneChanges) stands still there is nothing to
// re-read and the check costs nothing. Collider settings
// (size, centre, radius, isTrigger) are read at the first query of each frame
// and of each physics step, and at once for colliders added since.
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

    /// Brings every solid to its object's current transform and settings now
    /// (queries do this by themselves; see above).
    void SyncTransforms();
    Vec3 Gravity() const;
    void SetGravity(const Vec3& gravity);

    /// Colliders currently in the world (enabled, on active objects).
    int ColliderCount() const;
    /// Disabled colliders whose solids wait, parked, to be enabled again.
    int ParkedColliderCount() const;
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
    /// Takes a collider out of every test but keeps its solid (a disabled one; see Collider.h).
    static void ParkCollider(Collider& collider);
    static void UnregisterCollider(Collider& collider);
    void RegisterBody(Rigidbody& body);
    static void UnregisterBody(Rigidbody& body);
    std::uint32_t MoveController(CharacterController& controller, const Vec3& motion);
    void MoveBody(Rigidbody& body, const Vec3& position, const Quat& rotation);

    std::unique_ptr<Impl> impl_;
};

} // namespace platform
