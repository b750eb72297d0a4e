/*
 * Forwards ray casts to the physics system of the current World. The Raycast overloads only
 * rearrange their arguments and end in the first one, which holds their check for a current world.
 */
#include "platform/physics/Physics.h"

#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit* hit) {
    World* world = World::Current();
    // `hit` stays unwritten on this path.
    if (!world) return false;
    return PhysicsSystem::Of(*world).Raycast(ray, maxDistance, layerMask, hit);
}

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, int layerMask) {
    // The float in second place selects the first overload, so this does not call itself.
    return Raycast(ray, maxDistance, layerMask, hit);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit* hit, float maxDistance,
                      int layerMask) {
    return Raycast(Ray{origin, direction}, maxDistance, layerMask, hit);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    World* world = World::Current();
    // Callers see the same empty list as for a ray that hits nothing.
    if (!world) return {};
    return PhysicsSystem::Of(*world).RaycastAll(ray, maxDistance, layerMask);
}

} // namespace platform
