#pragma once
// NavMeshAgent: moves its object over the navigation mesh towards a destination.
//
// Lifecycle:
//   enabled   the agent joins the NavMeshSystem's crowd. It is placed on the
//             mesh at the next navigation update (or at once when SetDestination
//             or Warp needs it): its object snaps to the nearest point of the
//             mesh within the settings' placement extents. An agent that finds
//             no mesh there logs one error and stays where it is until a Warp
//             or a rebuilt mesh places it.
//   each frame, after every component's per-frame step, the system moves the
//             object along its path: it accelerates up to `speed` at
//             `acceleration`, brakes so that it stops within `stoppingDistance`
//             of the destination, turns towards its heading at `angularSpeed`
//             degrees per second and steers around other agents.
//   disabled  the agent leaves the crowd at once: it stops, forgets its path
//             and the object is free to be moved by other means. Enabling it
//             again places it where the object is then.
// Moving the object by code while the agent is enabled places the agent at the
// new position at the next update (its destination is kept).
//
// The tuning fields are template data, copied with the component; a copy
// joins the crowd on its own when it is enabled. Everything runs on the main
// thread. The mesh is built for the settings' agent radius: a larger `radius`
// keeps agents apart but does not keep it further from walls.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

class NavMeshSystem;

/// How far a path reaches.
enum class NavPathStatus : std::uint8_t {
    Complete, ///< the path ends at the destination (or there is none)
    Partial,  ///< the destination cannot be reached; the path ends at the nearest reachable point
    Invalid,  ///< no path could be made
};

class NavMeshAgent : public Component {
    GIANTS_COMPONENT(NavMeshAgent)
public:
    NavMeshAgent() = default;
    /// Copies the tuning fields; the copy has no path and is not in any crowd yet.
    NavMeshAgent(const NavMeshAgent& other);

    // --- Tuning (template data) -----------------------------------------------
    float acceleration = 8.0f;     ///< metres per second squared, speeding up and braking
    float angularSpeed = 120.0f;   ///< degrees per second the object turns towards its heading
    float stoppingDistance = 0.0f; ///< the agent stops this close to its destination
    float radius = 0.5f;           ///< kept between this agent and others
    float height = 2.0f;
    float baseOffset = 0.0f;    ///< the object stands this far above the mesh surface
    bool updateRotation = true; ///< false: the agent never turns its object

    /// Maximum speed in metres per second.
    float Speed() const { return speed_; }
    /// Sets the maximum speed (negative counts as 0). A speed below the
    /// current velocity slows the agent at once; 0 stops it where it is.
    void SetSpeed(float speed) { speed_ = speed < 0.0f ? 0.0f : speed; }

    // --- Paths ----------------------------------------------------------------
    /// Asks for a path to the nearest walkable point to `target` (within the
    /// settings' destination extents). False, with one error line until the
    /// next success, when the agent is disabled, not on the mesh, or no mesh
    /// lies near the target; the previous path is then dropped.
    bool SetDestination(const Vec3& target);
    /// The point the agent is heading for (on the mesh), or the last one it reached.
    Vec3 Destination() const { return destination_; }
    /// Stops and forgets the path.
    void ResetPath();
    /// Moves the agent (and its object) to the nearest mesh point within the
    /// placement extents of `position` and forgets its path. False, with the
    /// agent left as it was, when no mesh is near or the agent is disabled.
    bool Warp(const Vec3& position);

    /// True while the agent has a path it is following (false once it arrived).
    bool HasPath() const { return hasPath_; }
    /// True while a path was asked for and is still being searched.
    bool PathPending() const { return pathPending_; }
    /// Whether the current or last path reaches the destination.
    NavPathStatus PathStatus() const { return pathStatus_; }
    /// Distance along the path still to walk; after arrival what was left
    /// (at most the stopping distance); 0 without a path.
    float RemainingDistance() const { return remainingDistance_; }
    /// Current velocity in world space.
    Vec3 Velocity() const { return velocity_; }
    /// True when the agent is placed on the navigation mesh.
    bool IsOnNavMesh() const { return crowdIndex_ >= 0; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class NavMeshSystem;

    float speed_ = 3.5f;

    // Runtime state, owned by NavMeshSystem; not copied.
    int crowdIndex_ = -1;            // slot in the system's crowd, -1 when not placed
    bool registered_ = false;        // listed by the system (enabled)
    bool placementFailed_ = false;   // error already logged for the current position
    bool destinationFailed_ = false; // error already logged since the last good SetDestination
    bool wantsDestination_ = false;  // a destination to re-request after a re-placement
    bool hasPath_ = false;
    bool pathPending_ = false;
    NavPathStatus pathStatus_ = NavPathStatus::Complete;
    float remainingDistance_ = 0.0f;
    Vec3 requestedTarget_{0.0f}; // as given to SetDestination, snapped again after a rebuild
    Vec3 destination_{0.0f};
    Vec3 velocity_{0.0f};
    Vec3 lastWrittenPosition_{0.0f}; // where the system last put the object (or failed to place it)
};

} // namespace platform
