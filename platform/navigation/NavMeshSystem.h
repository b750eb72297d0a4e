#pragma once
// NavMeshSystem: the navigation mesh of the loaded level and the crowd of
// agents walking on it.
//
// Lifecycle: the system lives in the World (world.GetOrAddSystem<NavMeshSystem>()).
//   OnSceneLoaded  builds the mesh from every enabled NavGeometry on an active
//                  object (no geometry: no mesh, quietly).
//   Build          rebuilds on demand, e.g. after a level template was copied
//                  into the scene. Agents are placed again on the new mesh and
//                  keep their destinations.
//   AfterFrameStep (after every component's per-frame step) places agents
//                  that wait for it, steps the crowd by the frame's scaled
//                  delta and writes positions and rotations back to the
//                  agents' objects. A delta of 0 (time scale 0) moves nothing.
// Crowding: each agent steers round the nearest agents within four of its
// radii, however many press together (the neighbour grid's cells are sized
// from the largest agent's radius); a crowd of 50 sent to one point keeps
// every pair apart to within about a third of a radius.
// Agents register themselves when enabled and leave when disabled; the
// system keeps plain pointers to them only between those two calls.
// Main thread only.

#include "platform/core/FrameSystem.h"
#include "platform/core/Math.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class World;

/// What the last build made.
struct NavMeshBuildReport {
    bool built = false;    ///< a mesh with at least one polygon exists
    int walkableBoxes = 0; ///< NavGeometry boxes read
    int obstacleBoxes = 0;
    int tiles = 0;
    int polygons = 0;
    double milliseconds = 0.0;
    bool reused = false; ///< a copy of an earlier build of the same boxes and settings (see NavMeshBuilder)
    std::string error;   ///< empty unless the build failed
};

/// A path over the mesh as the corners of a polyline.
struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<Vec3> corners; ///< from the start (on the mesh) to the end
    /// Sum of the segment lengths.
    float Length() const;
};

class NavMeshSystem final : public FrameSystem {
public:
    explicit NavMeshSystem(NavMeshSettings settings = {});
    ~NavMeshSystem() override;
    NavMeshSystem(const NavMeshSystem&) = delete;
    NavMeshSystem& operator=(const NavMeshSystem&) = delete;

    const NavMeshSettings& Settings() const;
    /// New settings; the mesh and crowd change at the next Build.
    void SetSettings(const NavMeshSettings& settings);

    /// Builds the mesh from every enabled NavGeometry on an active object.
    /// True when a mesh exists afterwards. With no walkable geometry there is
    /// no mesh (and agents stop); a failed build logs one error and keeps the
    /// previous mesh.
    bool Build(World& world);
    /// True when a mesh with at least one polygon exists.
    bool HasNavMesh() const;
    const NavMeshBuildReport& LastBuild() const;
    /// Notes that geometry was enabled or disabled (rebuilds at the next
    /// update when the settings ask for it).
    void GeometryChanged();

    /// The nearest point of the mesh within `halfExtents` of `position`; false when none.
    bool SamplePosition(const Vec3& position, const Vec3& halfExtents, Vec3* nearest) const;
    /// The polygon of the mesh nearest to `position` within `halfExtents`
    /// (an opaque id, 0 for none) and, in `nearest`, its point nearest to
    /// `position`. Every search of the system (placement, destinations,
    /// SamplePosition) looks close first: a narrow box, widened only while
    /// nothing found in it is surely nearer than anything outside it. With
    /// `wholeBox` the whole box is searched at once instead; both give the
    /// same answer (the tests hold them side by side).
    std::uint64_t NearestPolygon(const Vec3& position, const Vec3& halfExtents, Vec3* nearest,
                                 bool wholeBox = false) const;
    /// A path between the mesh points nearest to `from` and `to` (within the
    /// placement and destination extents); Invalid when either is off the mesh.
    NavPath CalculatePath(const Vec3& from, const Vec3& to) const;

    /// Enabled agents, whether placed or not.
    int RegisteredAgentCount() const;
    /// Agents placed on the mesh (in the crowd).
    int PlacedAgentCount() const;

    void OnSceneLoaded(World& world, const std::string& sceneName) override;
    void AfterFrameStep(World& world, float delta) override;

private:
    friend class NavMeshAgent;
    struct Impl;

    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    bool SetAgentDestination(NavMeshAgent& agent, const Vec3& target);
    void ResetAgentPath(NavMeshAgent& agent);
    bool WarpAgent(NavMeshAgent& agent, const Vec3& position);

    std::unique_ptr<Impl> impl_;
};

} // namespace platform
