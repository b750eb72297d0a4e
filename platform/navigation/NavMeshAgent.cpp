/*
 * Forwards an agent's requests to its world's NavMeshSystem, which does the work and writes the
 * results back into the agent's private state.
 */
#include "platform/navigation/NavMeshAgent.h"

#include "platform/core/World.h"
#include "platform/navigation/NavMeshSystem.h"

namespace platform {

// Runtime fields are left out, so they take their defaults. A new tuning field must be added here
// or copies lose its value.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Component(other), acceleration(other.acceleration), angularSpeed(other.angularSpeed),
      stoppingDistance(other.stoppingDistance), radius(other.radius), height(other.height),
      baseOffset(other.baseOffset), updateRotation(other.updateRotation), speed_(other.speed_) {}

bool NavMeshAgent::SetDestination(const Vec3& target) {
    return GetWorld().GetOrAddSystem<NavMeshSystem>().SetAgentDestination(*this, target);
}

void NavMeshAgent::ResetPath() {
    GetWorld().GetOrAddSystem<NavMeshSystem>().ResetAgentPath(*this);
}

bool NavMeshAgent::Warp(const Vec3& position) {
    return GetWorld().GetOrAddSystem<NavMeshSystem>().WarpAgent(*this, position);
}

void NavMeshAgent::OnEnabled() {
    GetWorld().GetOrAddSystem<NavMeshSystem>().AddAgent(*this);
}

void NavMeshAgent::OnDisabled() {
    // Looks the system up without creating it, as there is nothing to leave if none exists.
    if (NavMeshSystem* nav = GetWorld().GetSystem<NavMeshSystem>()) nav->RemoveAgent(*this);
}

} // namespace platform
