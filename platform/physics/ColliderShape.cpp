/*
 * Finds the nearest point of a solid by reducing each kind to a simpler case: a box is clamped in
 * its own frame, a capsule becomes a sphere placed on its axis.
 */
#include "platform/physics/ColliderShape.h"

#include <algorithm>

namespace platform {

namespace {

Vec3 ClosestOnSphere(const Vec3& centre, float radius, const Vec3& point) {
    const Vec3 d = point - centre;
    const float len = glm::length(d);
    // With a radius of zero or more, this also catches len 0 before the division.
    if (len <= radius) return point;
    return centre + d * (radius / len);
}

} // namespace

Vec3 ColliderShape::ClosestPoint(const Vec3& point) const {
    switch (kind) {
    case Kind::Box: {
        const Vec3 local = glm::inverse(rotation) * (point - center);
        const Vec3 clamped = glm::clamp(local, -halfExtents, halfExtents);
        return center + rotation * clamped;
    }
    case Kind::Sphere:
        return ClosestOnSphere(center, radius, point);
    case Kind::Capsule: {
        // Half the segment between the cap centres: height 2 and radius 0.5 give 0.5; 0 leaves a
        // plain sphere.
        const float half = std::max(0.0f, height * 0.5f - radius);
        const Vec3 axis = rotation * kUp;
        const float t = Clamp(glm::dot(point - center, axis), -half, half);
        return ClosestOnSphere(center + axis * t, radius, point);
    }
    }
    return center;
}

} // namespace platform
