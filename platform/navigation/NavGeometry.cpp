#include "platform/navigation/NavGeometry.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavMeshSystem.h"

namespace platform {

std::array<Vec3, 8> NavGeometry::WorldCorners() const {
    std::array<Vec3, 8> out{};
    const Vec3 half = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        const Vec3 local =
            center + Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
        out[static_cast<size_t>(i)] = Object().TransformPoint(local);
    }
    return out;
}

// Only a system that already exists hears about changes: geometry alone does
// not bring navigation into a world.
void NavGeometry::OnEnabled() {
    if (NavMeshSystem* nav = GetWorld().GetSystem<NavMeshSystem>()) nav->GeometryChanged();
}

void NavGeometry::OnDisabled() {
    if (NavMeshSystem* nav = GetWorld().GetSystem<NavMeshSystem>()) nav->GeometryChanged();
}

} // namespace platform
