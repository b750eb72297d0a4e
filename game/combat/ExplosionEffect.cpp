/*
 * Pushes the debris bodies away from one blast centre whenever the object is enabled, or on
 * request by name.
 */
#include "game/combat/ExplosionEffect.h"

#include "platform/core/SceneObject.h"

namespace giants {

void ExplosionEffect::OnEnabled() {
    Explode();
}

void ExplosionEffect::Explode() {
    platform::SceneObject* centre = ExplosionPoint.Get();
    // Without a blast centre object the effect's own position serves, so the debris still flies
    // apart.
    const platform::Vec3 at = centre ? centre->Position() : Object().Position();
    for (const auto& body : Cube)
        if (platform::Rigidbody* rb = body.Get())
            rb->AddExplosionForce(kForce, at, kRadius, kUpwards, platform::ForceMode::Force);
}

bool ExplosionEffect::CallOperation(std::string_view name) {
    if (name == "Explode") {
        Explode();
        return true;
    }
    return Component::CallOperation(name);
}

} // namespace giants
