#pragma once
// SceneObject: a named node of the scene with a transform, children and components.
//
// An object has a name, a tag, a layer (0-31), an active flag of its own and
// is active in the hierarchy only when it and every ancestor are active. Its
// transform is a local position, rotation and scale relative to its parent;
// the world values are derived. A parent owns its children and an object
// owns its components; every other link is a Ref.
//
// Objects are made by World (CreateObject, CreateTemplate, Instantiate) and
// destroyed by World::Destroy, which is deferred to the end of the frame.
//
// Every setter of the transform, the parent or the active flag counts one
// change on the world (World::SceneChanges), so a system that caches what it
// read from the scene (physics) can tell at a glance that nothing moved.

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

#include <cassert>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class World;

/// Which scene an object belongs to.
enum class SceneKind : std::uint8_t {
    Loaded,     // the scene loaded by name; replaced by the next load
    Persistent, // survives scene loads
    Template,   // stored outside every scene: never ticked, only copied
};

class SceneObject {
public:
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;
    ~SceneObject();
    // Objects sit together in a slab of their own (TypedPool.h).
    static void* operator new(std::size_t size) { return detail::TypedPool<SceneObject>::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept {
        detail::TypedPool<SceneObject>::Free(p, size);
    }

    ObjectId Id() const { return id_; }
    World& GetWorld() const { return *world_; }

    // --- Identity --------------------------------------------------------
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    /// Layers are 0-31; other values are clamped.
    void SetLayer(int layer);
    /// Sets the layer of this object and every descendant.
    void SetLayerRecursively(int layer);
    SceneKind Scene() const { return scene_; }
    bool IsTemplate() const { return scene_ == SceneKind::Template; }
    /// True once Destroy was called on it or an ancestor (it works until the end of the frame).
    bool IsDestroyed() const { return destroyPending_; }

    // --- Activation -------------------------------------------------------
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Activates or deactivates; components hear OnEnabled / OnDisabled, and
    /// deactivation stops the routines of every component below.
    void SetActive(bool active);

    // --- Transform --------------------------------------------------------
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        ++*sceneChanges_;
    }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        ++*sceneChanges_;
    }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        ++*sceneChanges_;
    }
    Vec3 LocalEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vec3& degrees) {
        localRotation_ = EulerToQuat(degrees);
        ++*sceneChanges_;
    }

    Vec3 Position() const;
    void SetPosition(const Vec3& worldPosition);
    Quat Rotation() const;
    void SetRotation(const Quat& worldRotation);
    Vec3 EulerAngles() const { return QuatToEuler(Rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
    /// World scale, ignoring any rotation skew.
    Vec3 LossyScale() const;
    /// Sets world position and rotation at once.
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kUp; }
    /// Turns the forward axis to `target`, with `up` as up.
    void LookAt(const Vec3& target, const Vec3& up = kUp);
    /// Moves by `delta` in world space.
    void Translate(const Vec3& delta) { SetPosition(Position() + delta); }
    /// Rotates by Euler degrees about the object's own axes.
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * EulerToQuat(eulerDegrees)); }

    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& localDir) const { return Rotation() * localDir; }
    Vec3 InverseTransformDirection(const Vec3& worldDir) const { return glm::inverse(Rotation()) * worldDir; }

    // --- Hierarchy --------------------------------------------------------
    SceneObject* Parent() const;
    /// Re-parents (null: to the root). With worldPositionStays the world
    /// transform is kept, otherwise the local one. A parent in another world,
    /// or one inside this object's own subtree, is refused (nothing changes).
    /// An object already marked for destruction (its own or an ancestor's
    /// Destroy) stays marked and goes at the end of the frame wherever it is
    /// moved: it cannot be rescued. An object moved under a parent marked for
    /// destruction goes with that parent.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    const std::vector<ObjectId>& ChildIds() const { return children_; }
    int ChildCount() const { return static_cast<int>(children_.size()); }
    SceneObject* Child(int index) const;
    /// Children in order (live pointers, valid this frame).
    std::vector<SceneObject*> Children() const;
    /// Finds a descendant by a "/"-separated path of names ("Gun/Muzzle").
    SceneObject* Find(std::string_view path) const;
    /// The top of this object's hierarchy.
    SceneObject& Root();
    bool IsChildOf(const SceneObject& ancestor) const;

    // --- Components -------------------------------------------------------
    /// Adds a component; on a live active object it is created and enabled at once.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    /// The first component of type T (including derived types), or null.
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (c && !c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (c && !c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// Depth first from this object; inactive objects only with includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !IsTemplate()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (SceneObject* child : Children())
            if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    /// This object or the nearest ancestor with a T.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->Parent())
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    /// Every component slot, in the order added (null where one was removed).
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class World;
    friend class Component;
    friend const detail::LiveCell* detail::CellOf(const SceneObject*);
    SceneObject(World& world, ObjectId id, std::string name, SceneKind scene);

    void Attach(std::unique_ptr<Component> c);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_ && !IsTemplate()) return;
        for (T* t : GetComponents<T>())
            out.push_back(t);
        for (SceneObject* child : Children())
            child->CollectInChildren<T>(out, includeInactive);
    }
    Mat4 ParentMatrix() const;

    // What transforms, casts and the frame's walks read come first, in the
    // object's first cache line (objects start on one, TypedPool.h): the
    // parent, the local transform, the flags and the layer.
    // The parent itself: it outlives its children (a destroyed parent takes
    // its subtree along), so Parent() needs no lookup.
    SceneObject* parentObject_ = nullptr;
    std::uint64_t* sceneChanges_; // the world's change count (World::SceneChanges)
    Vec3 localPosition_{0.0f};
    Quat localRotation_ = IdentityQuat();
    Vec3 localScale_{1.0f};
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool destroyCalled_ = false; // Destroy named this object itself (not only an ancestor)
    int layer_ = 0;
    World* world_;
    ObjectId id_;
    SceneKind scene_;
    ObjectId parent_{};
    std::uint32_t orderIndex_ = 0xffffffffu; // place in the world's creation order (scene objects)
    detail::LiveCell* cell_ = detail::AcquireCell(this); // see Ref.h, "Resolving"
    std::string name_;
    std::string tag_ = "Untagged";
    std::vector<ObjectId> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

} // namespace platform
