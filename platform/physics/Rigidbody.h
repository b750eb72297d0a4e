#pragma once
// Rigidbody: lets the physics simulation move its object.
//
// A dynamic body (isKinematic false) is simulated: gravity (when useGravity),
// forces and collisions with non-trigger colliders move it, and after every
// physics step its position and rotation are written to the object. Its solid
// is one compound shape made of the enabled non-trigger colliders of its own
// object and of its children (at any depth), each where it sits relative to
// the object, except the colliders on and below a child that has an enabled
// rigid body of its own. The centre of mass is the object's origin. A
// body with no solid collider still falls and takes forces, touching nothing.
// WorldCenter, ClosestPoint and explosions use the same colliders. A kinematic
// body is not simulated: code (or a character controller) moves the object
// and forces are ignored. Switching isKinematic at run time hands the object
// over: the next step takes the body from where the object stands, and
// switching back leaves the object where the body left it. Moving the object
// by code while dynamic places the body there at the next step.
//
// Moves by code: setting the object's transform (SetPosition, Translate,
// SetParent, ...) is a teleport. The solids are seen at their new place by the
// very next query, but nothing between the old and the new place is touched:
// no trigger contact is reported on the way. MovePosition / MoveRotation are
// motion: the object moves at once as well, and at the next physics step the
// move (from where the body was at the last step, or where a teleport put it)
// is swept, so every trigger on the way reports a contact. A fast bullet is a
// kinematic body moved with MovePosition every frame (or every physics step):
//
//     bullet: SphereCollider{radius 0.1, isTrigger} + Rigidbody{isKinematic}
//     launch: object.SetPosition(muzzle)          // teleport: touches nothing on the way
//     frame:  body.MovePosition(object.Position() + direction * 100 * dt)
//
// and it hears OnTriggerEnter for every collider it passed through between
// frames. The motion of a dynamic body by the simulation is swept the same way.
//
// Continuous collision: a dynamic body that moves farther in one step than
// the inner radius of one of its colliders (half the smallest edge of a box,
// the radius of a sphere or capsule) is swept along the step with a sphere of
// 0.8 of that radius and stopped at the first solid collider it would have
// crossed, so small fast bodies (debris, thrown crates, a 0.1 m ball at 300
// m/s) never pass through walls or the ground. Slower bodies use the
// ordinary contacts only.
//
// Forces: ForceMode::Force (the default) is a continuous force, applied at
// the next physics step as velocity += force / mass × step; Impulse changes
// velocity at once by impulse / mass; Acceleration and VelocityChange ignore
// the mass.
//
// Lifecycle: joins the physics world when enabled on an active object, leaves
// it when disabled or destroyed. Settings (mass, useGravity, isKinematic) are
// read at every step. Main thread only.

#include "platform/core/Component.h"

namespace platform {

class PhysicsSystem;
namespace detail {
struct BodyState;
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody : public Component {
    GIANTS_COMPONENT(Rigidbody)
public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;
    Vec3 velocity{0.0f};        ///< world units per second
    Vec3 angularVelocity{0.0f}; ///< radians per second about each world axis

    Rigidbody() = default;
    /// Copies the settings and velocities; the copy joins the world on its own.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    /// Adds a force (see the modes above). Ignored while kinematic.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// An explosion at `center`: nothing when the nearest point of the body is
    /// farther than `radius`; otherwise a force of strength × (1 − distance /
    /// radius) along the direction from (center − up × upwardsModifier) to the
    /// body's centre. Ignored while kinematic.
    void AddExplosionForce(float strength, const Vec3& center, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    /// Moves the object to `position` (world) now, as motion: the move is swept
    /// for trigger contacts at the next physics step (see above). A dynamic
    /// body continues from there with its velocity. A non-finite position is
    /// refused with one error line.
    void MovePosition(const Vec3& position);
    /// Turns the object to `rotation` (world) now, as motion (see MovePosition).
    void MoveRotation(const Quat& rotation);
    /// MovePosition and MoveRotation at once.
    void MovePositionAndRotation(const Vec3& position, const Quat& rotation);

    /// The body's centre: the centre of its enabled colliders (own and children's), or the object's position.
    Vec3 WorldCenter() const;
    /// The point of the body nearest to `point` (over its enabled colliders, own and children's).
    Vec3 ClosestPoint(const Vec3& point) const;
    /// True while the body is simulated (dynamic and in the physics world).
    bool IsSimulated() const;
    /// Continuous force waiting for the next step.
    Vec3 PendingForce() const { return pendingForce_; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsSystem;
    float SafeMass() const;

    Vec3 pendingForce_{0.0f};        // continuous forces since the last step
    Vec3 pendingAcceleration_{0.0f}; // mass-free continuous accelerations
    detail::BodyState* state_ = nullptr;
};

} // namespace platform
