#pragma once
// ExplosionEffect: throws its debris bodies apart every time its object is
// enabled (a fresh copy, or a reuse).
//
// Lifecycle: OnEnabled calls Explode(). How long the object lives is decided
// by its other components (a UniversalScript on the explosion template).

#include "platform/core/Component.h"
#include "platform/physics/Rigidbody.h"

#include <vector>

namespace giants {

class ExplosionEffect : public platform::Component {
    GIANTS_COMPONENT(ExplosionEffect)
public:
    platform::ObjectRef Effect;                           ///< kept for the template; no operation uses it
    std::vector<platform::Ref<platform::Rigidbody>> Cube; ///< the debris pieces
    platform::ObjectRef ExplosionPoint;                   ///< centre of the blast

    static constexpr float kForce = 1500.0f;
    static constexpr float kRadius = 10.0f;
    static constexpr float kUpwards = 10.0f;

    /// Applies an explosion force (1500, radius 10, upward modifier 10, continuous)
    /// centred on ExplosionPoint to every debris body, in list order.
    void Explode();

    /// "Explode".
    bool CallOperation(std::string_view name) override;

protected:
    void OnEnabled() override;
};

} // namespace giants
