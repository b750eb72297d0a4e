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
//
// Resolving: a Ref remembers its target's live cell (TypedPool.h) and the
// generation it saw there when it last found the target. While the cell
// still has that generation the target is the one found before, and Get is
// two reads and a compare: no world, slot or type lookup and no
// dynamic_cast. Otherwise (first use, a copy remapped into a new hierarchy,
// a target gone) it looks the target up by id as described above and
// remembers what it found.

#include "platform/core/TypedPool.h"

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
/// The live cells of an object and of a component.
const LiveCell* CellOf(const SceneObject* object);
const LiveCell* CellOf(const Component* component);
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
    Ref(const Ref& other) : id_(detail::RemapForCopy(other.id_)), slot_(other.slot_) { KeepCache(other); }
    Ref& operator=(const Ref& other) {
        id_ = detail::RemapForCopy(other.id_);
        slot_ = other.slot_;
        cell_ = nullptr;
        KeepCache(other);
        return *this;
    }
    /// A Ref to a derived component converts to a Ref to its base.
    template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>) Ref(const Ref<U>& other)
        : id_(detail::RemapForCopy(other.Id())), slot_(other.Slot()) {
        if (id_ == other.Id()) {
            cell_ = other.cell_;
            generation_ = other.generation_;
        }
    }

    /// The target, or null once it is gone (or if it is not a T).
    T* Get() const {
        if (cell_ && cell_->generation == generation_) [[likely]]
            return Cast(cell_->target);
        return Resolve();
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
    template <class U>
    friend class Ref;

    static T* Cast(void* target) {
        if constexpr (kIsObject) {
            return static_cast<T*>(target);
        } else {
            return static_cast<T*>(static_cast<Component*>(target));
        }
    }

    // The lookup by id; remembers the target's cell when it finds one.
    T* Resolve() const {
        cell_ = nullptr;
        if (!id_.IsValid()) return nullptr;
        T* found;
        if constexpr (kIsObject) {
            found = detail::ResolveObject(id_);
        } else {
            found = dynamic_cast<T*>(detail::ResolveComponent(id_, slot_));
        }
        if (found) Remember(found);
        return found;
    }

    void Remember(T* target) const {
        const detail::LiveCell* cell = detail::CellOf(target);
        // Only a cell that names exactly this target: Cast hands back its
        // pointer, so a T reached through a cross-cast is looked up each time.
        if (cell && Cast(cell->target) == target) {
            cell_ = cell;
            generation_ = cell->generation;
        }
    }

    // A copy keeps the cache when it names the same target.
    void KeepCache(const Ref& other) {
        if (id_ == other.id_) {
            cell_ = other.cell_;
            generation_ = other.generation_;
        }
    }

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
        if (id_.IsValid()) Remember(target);
    }

    ObjectId id_{};
    std::uint32_t slot_ = detail::kObjectSlot;
    mutable const detail::LiveCell* cell_ = nullptr; // see "Resolving" above
    mutable std::uint32_t generation_ = 0;
};

using ObjectRef = Ref<SceneObject>;

} // namespace platform
