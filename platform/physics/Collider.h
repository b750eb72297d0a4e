#pragma once
// Collider: the base of every solid the physics world knows about.
//
// Lifecycle: a collider joins the physics world of its object's World when it
// is enabled on an active object (OnEnabled) and leaves it when it is disabled
// or destroyed (OnDisabled, OnDestroyed), so ray casts, trigger contacts and
// character moves never see a disabled collider. Destruction is deferred: a
// destroyed collider leaves at the end of the frame and is seen until then.
// A disabled collider (a pooled bullet given back, an object switched off)
// keeps its solid in the simulation, parked: every test (rays, sweeps,
// overlaps, contacts) passes it by, and enabling it again only turns them
// back on where the object is then, with nothing made anew.
// Its solid follows the object's world position, rotation and scale: the
// physics system reads them before every physics step and before every query
// (ray casts, character moves), so an object moved by code is seen by the
// very next query. Setting a transform by code is a teleport: no trigger on the
// way hears a contact (Rigidbody::MovePosition moves with contacts on the way).
//
// A copy (templates, Instantiate) copies the settings only and joins the
// world as a collider of its own when the copy is enabled.
//
// A solid the simulation cannot hold (a size or scale not above 0, or beyond
// 100,000 units in size or distance) stays registered but is left out of the
// world, with one error line, until its object is sound again.
//
// Trigger contacts: when two colliders of different objects begin to overlap
// and at least one of them is a trigger, every component of each object hears
// OnTriggerEnter with the other collider, once, after the physics step. A
// collider on a child of an object with an enabled Rigidbody is part of that
// body (the nearest such ancestor; a child with a body of its own carries its
// own colliders): the components of the object carrying the body hear its
// contacts too. A component reached both ways hears a contact once, about the
// other side; the objects in between hear nothing. The pair reports again
// only after it separated. Non-trigger colliders stop rigid
// bodies and character controllers; triggers stop nothing.
//
// Main thread only.

#include "platform/core/Component.h"
#include "platform/physics/ColliderShape.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class PhysicsSystem;
namespace detail {
struct ColliderBody;
}

class Collider : public Component {
public:
    /// A trigger reports overlaps but blocks nothing. Changing it takes effect at the next step.
    bool isTrigger = false;

    Collider() = default;
    /// Copies the settings only; the copy joins the physics world on its own.
    Collider(const Collider& other) : Component(other), isTrigger(other.isTrigger) {}
    ~Collider() override;

    /// The tag of the collider's object ("Giants", "Build", "Wall", "GunBag", ...).
    const std::string& Tag() const;
    bool CompareTag(std::string_view tag) const;
    /// The layer (0-31) of the collider's object, read now.
    int Layer() const;

    /// True while the collider is part of the physics world (enabled on an active object).
    bool IsRegistered() const { return body_ != nullptr; }

    /// The solid in world units from the object's current transform.
    virtual ColliderShape WorldShape() const = 0;
    /// True when every axis of the object's world scale is above 0 (neither flat nor mirrored).
    static bool PositiveScale(const SceneObject& object);
    /// The point of the collider nearest to a world point (the point itself when inside).
    Vec3 ClosestPoint(const Vec3& point) const { return WorldShape().ClosestPoint(point); }

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsSystem;
    detail::ColliderBody* body_ = nullptr;   // owned by the physics system; null while unregistered
    detail::ColliderBody* parked_ = nullptr; // its parked solid while disabled (see above), or null
};

} // namespace platform
