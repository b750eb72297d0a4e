#pragma once
// Weak references to scene objects and components.
//
// A Ref names its target by object id (the world, a slot index and a
// generation) and, for a component, the component's slot on its object. Once
// the object has been reaped (the end of the frame in which it was destroyed)
// the generation no longer matches and the reference reads as empty. A Ref
// resolves in its own object's world, whichever world is current, and reads
// as empty once that world is gone. Code keeps Refs across frames and waits,
// never raw pointers.
//
// When a hierarchy is copied, the copy's components are copy-constructed with
// a remap table in force: every Ref that points into the copied hierarchy is
// redirected to the corresponding copied object; Refs that point outside keep
// their target. This happens in Ref's copy constructor, so Refs inside
// containers (std::vector<Ref<T>>) are remapped too.

#include <cstdint>
#include <functional>
#include <type_traits>

namespace platform {

class SceneObject;
class Component;

/// World + index + generation of a scene object. Generation 0 means "none".
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    std::uint32_t world = 0; ///< serial of the object's world; never reused within a process
    bool IsValid() const { return generation != 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

namespace detail {

inline constexpr std::uint32_t kObjectSlot = 0xffffffffu;

/// The live object of that id in its own world, or null (also once that world is gone).
SceneObject* ResolveObject(ObjectId id);
/// The live component in that slot of that object, or null.
Component* ResolveComponent(ObjectId id, std::uint32_t slot);
ObjectId IdOf(const SceneObject* object);
ObjectId IdOf(const Component* component, std::uint32_t* slot);
/// While a hierarchy is being copied: the copy of `id` if it lies inside, else `id`.
ObjectId RemapForCopy(ObjectId id);

} // namespace detail

/// A weak reference to a SceneObject or to a component of type T.
template <class T>
class Ref {
    static constexpr bool kIsObject = std::is_same_v<std::remove_cv_t<T>, SceneObject>;

public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Assign(target); }
    Ref(T& target) { Assign(&target); }
    Ref(const Ref& other) : id_(detail::RemapForCopy(other.id_)), slot_(other.slot_) {}
    Ref& operator=(const Ref& other) {
        id_ = detail::RemapForCopy(other.id_);
        slot_ = other.slot_;
        return *this;
    }
    /// A Ref to a derived component converts to a Ref to its base.
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other)
        : id_(detail::RemapForCopy(other.Id())), slot_(other.Slot()) {}

    /// The target, or null once it is gone (or if it is not a T).
    T* Get() const {
        if (!id_.IsValid()) return nullptr;
        if constexpr (kIsObject) {
            return detail::ResolveObject(id_);
        } else {
            return dynamic_cast<T*>(detail::ResolveComponent(id_, slot_));
        }
    }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    void Reset() { *this = Ref(); }

    /// Identity, whether or not the target still exists.
    bool SameTarget(const Ref& other) const { return id_ == other.id_ && slot_ == other.slot_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.SameTarget(b); }
    ObjectId Id() const { return id_; }
    std::uint32_t Slot() const { return slot_; }

private:
    void Assign(T* target) {
        if (!target) {
            id_ = {};
            slot_ = detail::kObjectSlot;
            return;
        }
        if constexpr (kIsObject) {
            id_ = detail::IdOf(static_cast<const SceneObject*>(target));
            slot_ = detail::kObjectSlot;
        } else {
            id_ = detail::IdOf(static_cast<const Component*>(target), &slot_);
        }
    }

    ObjectId id_{};
    std::uint32_t slot_ = detail::kObjectSlot;
};

using ObjectRef = Ref<SceneObject>;

} // namespace platform
