#pragma once
// Component: the unit of behaviour on a scene object.
//
// Lifecycle, in this order (World runs it; see World.h for the frame):
//   OnCreated     once, when the object is created or copied if it is active
//                 in the hierarchy, otherwise at its first activation. Runs
//                 even if the component itself is disabled.
//   OnEnabled     at every activation while the component is enabled.
//   OnFirstFrame  once, before the component's first per-frame step (and
//                 before its first physics step if that comes first).
//   OnPhysicsStep every fixed physics step while active and enabled.
//   OnFrame       every frame while active and enabled.
//   OnDisabled    at every deactivation (object or component).
//   OnDestroyed   once, when the object (or the component) is reaped.
// OnTriggerEnter is called by the physics system when a trigger contact with
// another collider begins.
//
// Every concrete component puts GIANTS_COMPONENT(ClassName) in its body: it
// makes the component copyable by the engine (templates, Instantiate) through
// the copy constructor, which must copy every field. Refs copied that way are
// remapped into the copied hierarchy. It also places the class's objects in
// a slab of their own (TypedPool.h), so components of one type sit together.

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/TypedPool.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace platform {

class World;
class SceneObject;
class Collider;

class Component {
public:
    Component() = default;
    /// Copies only the enabled flag; the engine's bookkeeping starts fresh in the copy.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    /// The object this component sits on (always valid while the component exists).
    SceneObject& Object() const { return *object_; }
    World& GetWorld() const { return *world_; }

    /// The component's own enabled flag.
    bool Enabled() const { return enabled_; }
    /// Enabling or disabling an active object's component calls OnEnabled / OnDisabled.
    void SetEnabled(bool enabled);
    /// True when enabled and its object is active in the hierarchy.
    bool IsActiveAndEnabled() const { return enabledState_; }
    /// True once the object or the component was destroyed (it works until the end of the frame).
    bool IsDestroyed() const { return destroyPending_; }
    /// Where the component stands in its world's creation order: larger is
    /// later; 0 for a component of a template (never created in a scene).
    std::uint64_t CreationOrder() const { return creationOrder_; }

    /// Name of the concrete type (GIANTS_COMPONENT provides it).
    virtual const char* TypeName() const = 0;
    /// A copy of this component for a copied hierarchy (GIANTS_COMPONENT provides it).
    virtual std::unique_ptr<Component> CloneComponent() const = 0;

    /// Runs the operation called `name` (buttons, delayed calls, animation events).
    /// Override to expose operations, falling back to the base class; false when unknown.
    virtual bool CallOperation(std::string_view name);

    /// Starts a frame routine owned by this component. The object must be
    /// active; otherwise an error line is logged and nothing starts.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    /// Number of this component's routines still running.
    int RoutineCount() const { return static_cast<int>(routines_.size()); }

    /// Calls the operation `name` after `seconds` of game time, even if the
    /// object is deactivated meanwhile; dropped if the object is destroyed.
    void Invoke(std::string_view name, float seconds);
    /// Drops pending calls of `name` (all when empty).
    void CancelInvoke(std::string_view name = {});
    bool IsInvoking(std::string_view name) const;

    // Shortcuts to the owner object.
    template <class T>
    T* GetComponent() const;
    Vec3 Position() const;

    /// Trigger contact that began this physics step. `other` is the other collider.
    virtual void OnTriggerEnter(Collider& other) { (void)other; }

protected:
    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnFirstFrame() {}
    // The base versions only note that the component has no such step, so the
    // frame skips it from then on: overrides never call them.
    virtual void OnPhysicsStep() { noPhysicsStep_ = true; }
    virtual void OnFrame() { noFrameStep_ = true; }

public:
    /// Whether a class has steps of its own, known when it is compiled
    /// (GIANTS_COMPONENT answers for its class): the world lists for its
    /// step walks only the components whose class has that step, so a
    /// component that never runs (its object inactive, never started) costs
    /// the walks nothing. `type` names the class that answered; a class
    /// without its own GIANTS_COMPONENT is walked until its base step runs.
    struct StepTraits {
        const std::type_info* type = nullptr;
        bool frame = true;
        bool physics = true;
    };
    virtual StepTraits Steps() const { return {}; }

protected:
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}

private:
    friend class World;
    friend class SceneObject;
    friend class RoutineScheduler;
    friend ObjectId detail::IdOf(const Component*, std::uint32_t*);
    friend const detail::LiveCell* detail::CellOf(const Component*);
    static constexpr std::uint32_t kUnlisted = 0xffffffffu;

    SceneObject* object_ = nullptr;
    World* world_ = nullptr; // its object's world, kept here so GetWorld does not read the object
    std::uint32_t slot_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool enabledState_ = false; // OnEnabled ran without a matching OnDisabled
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyPending_ = false;
    bool removeCalled_ = false; // Destroy named this component itself
    bool destroyedCalled_ = false;
    bool live_ = false; // belongs to a scene (not a template)
    bool noFrameStep_ = false;
    bool noPhysicsStep_ = false;
    std::uint64_t destroyFrame_ = 0; // the frame Destroy was called in (0: between frames)
    std::uint64_t creationOrder_ = 0;
    // Where the world lists it (kUnlisted: not there): its type's list, its
    // place in that list, in the per-frame step list and in the physics step
    // list. Kept so that removing it empties its places without a search.
    std::uint32_t typeList_ = kUnlisted;
    std::uint32_t typeIndex_ = kUnlisted;
    std::uint32_t frameIndex_ = kUnlisted;
    std::uint32_t physicsIndex_ = kUnlisted;
    detail::LiveCell* cell_ = detail::AcquireCell(this); // see Ref.h, "Resolving"
    std::vector<RoutineId> routines_;
};

} // namespace platform

/// Put in the body of every concrete component class.
#define GIANTS_COMPONENT(Type)                                                                               \
public:                                                                                                      \
    const char* TypeName() const override {                                                                  \
        return #Type;                                                                                        \
    }                                                                                                        \
    std::unique_ptr<::platform::Component> CloneComponent() const override {                                 \
        return std::make_unique<Type>(*this);                                                                \
    }                                                                                                        \
    static void* operator new(std::size_t size) {                                                            \
        return ::platform::detail::TypedPool<Type>::Allocate(size);                                          \
    }                                                                                                        \
    static void operator delete(void* p, std::size_t size) noexcept {                                        \
        ::platform::detail::TypedPool<Type>::Free(p, size);                                                  \
    }                                                                                                        \
    /* A step of its own: OnFrame / OnPhysicsStep declared below Component (one that cannot be */            \
    /* named from here, private in a base, counts as its own). */                                            \
    ::platform::Component::StepTraits Steps() const override {                                               \
        const auto ownsFrame = []<class Self>(Self*) constexpr {                                             \
            if constexpr (requires { &Self::OnFrame; })                                                      \
                return !std::is_same_v<decltype(&Self::OnFrame), void (::platform::Component::*)()>;         \
            else                                                                                             \
                return true;                                                                                 \
        };                                                                                                   \
        const auto ownsPhysics = []<class Self>(Self*) constexpr {                                           \
            if constexpr (requires { &Self::OnPhysicsStep; })                                                \
                return !std::is_same_v<decltype(&Self::OnPhysicsStep), void (::platform::Component::*)()>;   \
            else                                                                                             \
                return true;                                                                                 \
        };                                                                                                   \
        return {&typeid(Type), ownsFrame(static_cast<Type*>(nullptr)),                                       \
                ownsPhysics(static_cast<Type*>(nullptr))};                                                   \
    }
