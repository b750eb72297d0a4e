#pragma once
// NavMeshSettings: how the navigation mesh is built and how agents are placed
// on it. Lengths are metres, angles degrees. Changed settings take effect at
// the next NavMeshSystem::Build.

#include "platform/core/Math.h"

namespace platform {

struct NavMeshSettings {
    // --- Voxelisation ------------------------------------------------------
    float cellSize = 0.25f;  ///< horizontal voxel size; smaller is finer and slower to build
    float cellHeight = 0.2f; ///< vertical voxel size
    int tileSize = 64;       ///< tile edge in cells (16 m at the default cell size)

    // --- The agent the mesh is built for ------------------------------------
    float agentRadius = 0.5f;    ///< the walkable area is shrunk by this much away from obstacles and edges
    float agentHeight = 2.0f;    ///< minimum clearance above a walkable floor
    float agentMaxClimb = 0.4f;  ///< highest step an agent walks up
    float agentMaxSlope = 45.0f; ///< steepest walkable slope

    // --- Polygons -----------------------------------------------------------
    float minRegionSize = 2.0f;        ///< islands smaller than this (metres, as a square's edge) are dropped
    float mergeRegionSize = 5.0f;      ///< regions smaller than this are merged into neighbours
    float maxEdgeLength = 12.0f;       ///< longest polygon edge along a border
    float maxEdgeError = 1.3f;         ///< how far (in cells) a border may stray from the voxel contour
    float detailSampleDistance = 6.0f; ///< height detail sampling, in cells
    float detailSampleMaxError = 1.0f; ///< height detail error, in cell heights

    // --- Queries ------------------------------------------------------------
    /// Half extents of the search for the mesh under an agent (placement, Warp).
    Vec3 placementExtents{2.0f, 4.0f, 2.0f};
    /// Half extents of the search for the mesh near a destination: a target
    /// inside a carved-out building is moved to the nearest walkable point.
    Vec3 destinationExtents{20.0f, 10.0f, 20.0f};

    // --- Crowd --------------------------------------------------------------
    int initialAgentCapacity = 64; ///< the crowd doubles its capacity whenever half of it is taken
    /// Sizes the search for the mesh under an agent that strayed off it
    /// during a crowd update: half extents of 2, 1.5 and 2 times this (4, 3
    /// and 4 m at the default). The
    /// neighbour grid does not use it: its cells follow the largest agent's
    /// radius, and an agent joining with a larger one makes the crowd anew.
    float maxAgentRadius = 2.0f;
    /// Obstacle avoidance sampling, 0 (cheapest) to 3 (best).
    int avoidanceQuality = 2;
    /// Rebuild the mesh at the next navigation update whenever a NavGeometry is
    /// enabled or disabled (a level copied in at run time). Off: only scene
    /// loads and explicit Build calls rebuild it.
    bool rebuildWhenGeometryChanges = false;
};

} // namespace platform
