/*
 * Holds a body's motion settings and turns forces, explosions and moves into changes the physics
 * system can act on. Enabling registers the body with its world's PhysicsSystem, and state_ is the
 * link between the two while it is registered. Forces either change velocity at once or gather in
 * pending sums for the simulation step. The shape queries walk the object hierarchy anew on each
 * call, so they follow colliders as they are enabled, disabled or re-parented.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsInternals.h"
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

void CollectParts(const SceneObject& o, std::vector<Collider*>& out) {
    for (Collider* c : o.GetComponents<Collider>())
        if (c->IsActiveAndEnabled()) out.push_back(c);
    for (const SceneObject* child : o.Children()) {
        if (!child->ActiveInHierarchy()) continue;
        const Rigidbody* own = child->GetComponent<Rigidbody>();
        // The walk stops at a child with an active body, so no collider belongs to two bodies. A
        // child whose Rigidbody is disabled is still walked, and its colliders count towards this
        // one.
        if (own && own->IsActiveAndEnabled()) continue; // a body of its own
        CollectParts(*child, out);
    }
}

/// The colliders that make up the body: enabled solid ones, else enabled triggers.
std::vector<Collider*> BodyColliders(const Rigidbody& body) {
    std::vector<Collider*> solid, any = detail::BodyParts(body);
    for (Collider* c : any)
        if (!c->isTrigger) solid.push_back(c);
    // Triggers count only when there is nothing solid, so a large trigger zone on a solid body
    // does not shift its centre or closest point.
    return solid.empty() ? any : solid;
}

} // namespace

std::vector<Collider*> detail::BodyParts(const Rigidbody& body) {
    std::vector<Collider*> out;
    CollectParts(body.Object(), out);
    return out;
}

// Neither state_ nor the pending forces are copied: the copy has to register for itself.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other), mass(other.mass), useGravity(other.useGravity), isKinematic(other.isKinematic),
      velocity(other.velocity), angularVelocity(other.angularVelocity) {}

Rigidbody::~Rigidbody() {
    if (state_) PhysicsSystem::UnregisterBody(*this);
}

void Rigidbody::OnEnabled() {
    PhysicsSystem::Of(GetWorld()).RegisterBody(*this);
}
void Rigidbody::OnDisabled() {
    PhysicsSystem::UnregisterBody(*this);
}
void Rigidbody::OnDestroyed() {
    PhysicsSystem::UnregisterBody(*this);
}

float Rigidbody::SafeMass() const {
    // Keeps the division in AddForce finite when mass is zero or negative.
    return std::max(mass, 1e-4f);
}

bool Rigidbody::IsSimulated() const {
    return state_ && state_->inWorld;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    // A NaN or infinite force would poison the body for good: ignore it.
    if (isKinematic || !std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) return;
    switch (mode) {
    case ForceMode::Force:
        pendingForce_ += force;
        break;
    case ForceMode::Acceleration:
        pendingAcceleration_ += force;
        break;
    case ForceMode::Impulse:
        // Takes effect at once, scaled by mass: an impulse of 10 on a mass of 2 adds 5 to the
        // velocity.
        velocity += force / SafeMass();
        break;
    case ForceMode::VelocityChange:
        velocity += force;
        break;
    }
}

void Rigidbody::MovePosition(const Vec3& position) {
    MovePositionAndRotation(position, Object().Rotation());
}

void Rigidbody::MoveRotation(const Quat& rotation) {
    MovePositionAndRotation(Object().Position(), rotation);
}

void Rigidbody::MovePositionAndRotation(const Vec3& position, const Quat& rotation) {
    if (state_) {
        state_->system->MoveBody(*this, position, rotation);
        return;
    }
    // Not in the physics world (disabled or inactive): nothing to sweep.
    Object().SetPositionAndRotation(position, rotation);
}

Vec3 Rigidbody::WorldCenter() const {
    const std::vector<Collider*> parts = BodyColliders(*this);
    if (parts.empty()) return Object().Position();
    Vec3 sum(0.0f);
    for (Collider* c : parts)
        sum += c->WorldShape().center;
    // A plain average, not weighted by size: centres at x = 0 and x = 4 give 2 even if one
    // collider is far larger.
    return sum / static_cast<float>(parts.size());
}

Vec3 Rigidbody::ClosestPoint(const Vec3& point) const {
    const std::vector<Collider*> parts = BodyColliders(*this);
    if (parts.empty()) return Object().Position();
    Vec3 best = Object().Position();
    float bestDistance = std::numeric_limits<float>::infinity();
    for (Collider* c : parts) {
        const Vec3 p = c->ClosestPoint(point);
        const float d = glm::length(p - point);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

void Rigidbody::AddExplosionForce(float strength, const Vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    // Written as a negated test so that a NaN radius is rejected along with zero and negative
    // ones, before the division below.
    if (isKinematic || !(radius > 0.0f)) return;
    const float distance = glm::length(ClosestPoint(center) - center);
    if (distance > radius) return;
    // Linear falloff from the body's nearest point: strength 100, radius 10 and distance 4 give
    // 60, and the edge gives 0.
    const float magnitude = strength * (1.0f - distance / radius);
    // The modifier lowers the centre for the direction only; the falloff above uses the real
    // centre.
    Vec3 dir = Normalized(WorldCenter() - (center - kUp * upwardsModifier));
    if (glm::length(dir) < 0.5f) dir = kUp; // body exactly at the (moved) centre: straight up
    AddForce(dir * magnitude, mode);
}

} // namespace platform
