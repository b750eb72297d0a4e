#pragma once
// Helpers for navigation tests: ground, obstacles and agents made of real
// scene objects, and a fixture that owns the world's navigation system.

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSystem.h"
#include "tests/support/TestWorld.h"

#include <string>

namespace nav_test {

/// A flat walkable slab whose top is at y = 0, centred on `centre` (x, z).
inline platform::SceneObject& AddGround(platform::World& w, platform::Vec2 size,
                                        platform::Vec2 centre = {0, 0},
                                        platform::SceneObject* parent = nullptr) {
    auto& o = w.CreateObject("Ground", parent);
    o.SetPosition({centre.x, -0.5f, centre.y});
    o.AddComponent<platform::NavGeometry>(platform::NavGeometryKind::Walkable,
                                          platform::Vec3(size.x, 1.0f, size.y));
    return o;
}

/// An obstacle box standing on the ground (bottom at y = 0).
inline platform::SceneObject& AddObstacle(platform::World& w, platform::Vec3 centre, platform::Vec3 size,
                                          float yawDegrees = 0.0f, platform::SceneObject* parent = nullptr) {
    auto& o = w.CreateObject("Obstacle", parent);
    o.SetPosition({centre.x, size.y * 0.5f, centre.z});
    o.SetEulerAngles({0.0f, yawDegrees, 0.0f});
    o.AddComponent<platform::NavGeometry>(platform::NavGeometryKind::Obstacle, size);
    return o;
}

inline platform::NavMeshAgent& AddAgent(platform::World& w, const std::string& name, platform::Vec3 at,
                                        float speed = 3.5f, platform::SceneObject* parent = nullptr) {
    auto& o = w.CreateObject(name, parent);
    o.SetPosition(at);
    auto& a = o.AddComponent<platform::NavMeshAgent>();
    a.SetSpeed(speed);
    return a;
}

/// True when `p` (x, z) lies inside the footprint of an axis-aligned box
/// of `size` centred at `centre`.
inline bool InsideFootprint(platform::Vec3 p, platform::Vec3 centre, platform::Vec3 size) {
    return std::abs(p.x - centre.x) < size.x * 0.5f && std::abs(p.z - centre.z) < size.z * 0.5f;
}

class NavTest : public testing_support::WorldTest {
protected:
    platform::NavMeshSystem& Nav() { return world->GetOrAddSystem<platform::NavMeshSystem>(); }
};

} // namespace nav_test
