/*
 * Passes moves to the physics system, keeps the flags they return for later queries, and supplies
 * the upright capsule as a world-space solid.
 */
#include "platform/physics/CharacterController.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::uint32_t CharacterController::Move(const Vec3& motion) {
    // Returns before the stored flags change, so IsGrounded still answers from the last move made
    // while registered.
    if (!IsRegistered()) return kCollidedNone;
    collisionFlags_ = PhysicsSystem::Of(GetWorld()).MoveController(*this, motion);
    return collisionFlags_;
}

ColliderShape CharacterController::WorldShape() const {
    const SceneObject& o = Object();
    const Vec3 sc = glm::abs(o.LossyScale());
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = o.TransformPoint(center);
    // Only the capsule's axis ignores the object's rotation; an off-centre `center` still swings
    // round with it.
    s.rotation = IdentityQuat();
    s.radius = std::abs(radius) * std::max(sc.x, sc.z);
    s.height = std::max(std::abs(height) * sc.y, 2.0f * s.radius);
    s.positive = radius > 0.0f && height >= 0.0f && PositiveScale(o);
    return s;
}

} // namespace platform
