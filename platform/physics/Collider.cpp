#include "platform/physics/Collider.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {

Collider::~Collider() {
    // Normally OnDisabled / OnDestroyed already left the world; this covers a
    // collider freed without its lifecycle (world teardown of odd states).
    if (body_ || parked_) PhysicsSystem::UnregisterCollider(*this);
}

const std::string& Collider::Tag() const {
    return Object().Tag();
}
bool Collider::CompareTag(std::string_view tag) const {
    return Object().CompareTag(tag);
}
int Collider::Layer() const {
    return Object().Layer();
}

bool Collider::PositiveScale(const SceneObject& object) {
    const Vec3 scale = object.LossyScale();
    return scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f;
}

void Collider::OnEnabled() {
    PhysicsSystem::Of(GetWorld()).RegisterCollider(*this);
}
void Collider::OnDisabled() {
    PhysicsSystem::ParkCollider(*this);
}
void Collider::OnDestroyed() {
    PhysicsSystem::UnregisterCollider(*this);
}

} // namespace platform
