#pragma once
// CharacterController: an upright capsule moved by code with collisions.
//
// Move(motion) sweeps the capsule through the world: it slides along what it
// touches, climbs steps up to `stepOffset` high and keeps `skinWidth` of air
// between itself and other solids. It applies no gravity of its own: a purely
// horizontal motion stays at its height, whatever the gap below it, and only a
// downward part of the motion lowers it (to a skin above the floor at most).
// It is grounded when a floor lies within two skin widths below it after the
// move. Trigger colliders and the colliders
// of its own object (and the objects below it) never block it.
//
// The capsule is `height` tall in total (caps included) with caps of
// `radius`, around `center` (local space, turned with the object); it stays
// upright whatever the object's rotation. It is a Collider: ray casts hit it,
// it reports trigger contacts, and it blocks other controllers and rigid
// bodies. A disabled controller (or one on an inactive object) neither moves
// nor blocks.
//
// Main thread only.

#include "platform/physics/Collider.h"

#include <cstdint>

namespace platform {

/// What a move touched (bit flags).
enum CollisionFlags : std::uint32_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

class CharacterController : public Collider {
    GIANTS_COMPONENT(CharacterController)
public:
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.3f; ///< tallest step climbed without help
    float skinWidth = 0.08f; ///< air kept between the capsule and other solids

    /// Moves by `motion` (world units) with collisions; returns what it touched.
    /// Does nothing while the controller is disabled or its object inactive.
    std::uint32_t Move(const Vec3& motion);
    /// True when the last move ended standing on something.
    bool IsGrounded() const { return (collisionFlags_ & kCollidedBelow) != 0; }
    /// What the last move touched.
    std::uint32_t LastCollisionFlags() const { return collisionFlags_; }

    ColliderShape WorldShape() const override;

private:
    friend class PhysicsSystem;
    std::uint32_t collisionFlags_ = kCollidedNone;
};

} // namespace platform
