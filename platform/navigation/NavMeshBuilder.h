#pragma once
// NavMeshBuilder: turns boxes of walkable ground and obstacles into a tiled
// Detour navigation mesh, one Recast voxelisation per tile. Internal to the
// navigation library (the only place that sees Recast/Detour); the mesh type
// is only forward-declared here.

#include "platform/core/Math.h"
#include "platform/navigation/NavMeshSettings.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class dtNavMesh;

namespace platform {

/// Frees a Detour mesh (dtFreeNavMesh).
struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

/// The geometry one build reads, already in world space.
struct NavBuildInput {
    /// Walkable boxes as their eight world-space corners.
    std::vector<std::array<Vec3, 8>> walkable;
    /// Obstacle boxes as their eight world-space corners.
    std::vector<std::array<Vec3, 8>> obstacles;
};

/// What a build made (or why it failed).
struct NavBuildResult {
    NavMeshPtr mesh; ///< null when nothing was built
    int tiles = 0;   ///< tiles holding polygons
    int polygons = 0;
    std::string error;   ///< empty on success or when there was nothing to build
    bool reused = false; ///< copied from an earlier build of the same boxes and settings
};

class NavMeshBuilder {
public:
    /// Builds a mesh; no walkable input gives no mesh and no error. The last
    /// few successful builds are remembered (process-wide): the same boxes
    /// with the same settings give a copy of the earlier mesh, identical to a
    /// fresh build, at a small part of the cost.
    static NavBuildResult Build(const NavMeshSettings& settings, const NavBuildInput& input);
};

} // namespace platform
