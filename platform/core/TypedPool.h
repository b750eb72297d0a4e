#pragma once
// Where scene objects and components live in memory, and how a Ref tells at
// a glance that its target is still there.
//
// TypedPool<T>: every object of one concrete type comes from a slab of its
// own, one after another, and a freed one's place goes to the next object
// of that type. The frame's walks, which go through the components in
// creation order, then read a few streams of neighbouring objects (all the
// giants, all their agents, ...) instead of objects scattered among every
// other allocation of the program. SceneObject and every class with
// GIANTS_COMPONENT allocate through it (their operator new); a class derived
// from one without its own GIANTS_COMPONENT has another size and goes to
// the ordinary heap.
//
// LiveCell: a small record per scene object and per component that outlives
// them: it names the object while it is alive, and its generation moves on
// when the object is freed (for a component: reaped, or freed with its
// object) and again when its memory is released. A Ref keeps the cell and
// the generation it saw; while they still match, the target is the one it
// resolved before, with no lookup of world, slot or type. Cells are never
// given back to the system, only reused, so a Ref may test one long after
// its target and its world are gone.
//
// Both are shared by every world and thread (under a lock: they are taken
// at creation and destruction only).

#include <cstddef>
#include <cstdint>
#include <new>

namespace platform::detail {

struct LiveCell {
    std::uint32_t generation = 1;
    void* target = nullptr; ///< the SceneObject or Component while alive; null once freed
};

/// A cell naming `target`.
LiveCell* AcquireCell(void* target);
/// The target is gone for every Ref (it may still be in memory until the frame ends).
inline void KillCell(LiveCell* cell) {
    if (cell->target == nullptr) return;
    cell->target = nullptr;
    ++cell->generation;
}
/// The target's memory is being released: the cell is reused later.
void ReleaseCell(LiveCell* cell);

/// Blocks of `slotBytes` carved from large chunks; freed blocks are reused first.
class Slab {
public:
    explicit Slab(std::size_t slotBytes);
    void* Allocate();
    void Free(void* p);

private:
    struct Node {
        Node* next;
    };
    std::size_t slotBytes_;
    Node* free_ = nullptr;
    std::byte* cursor_ = nullptr;
    std::size_t left_ = 0;
};

/// Placement of every T (see the top of this file).
template <class T>
struct TypedPool {
    static constexpr std::size_t kAlign = alignof(std::max_align_t);
    static constexpr bool kPooled = alignof(T) <= kAlign;
    // An object larger than half a cache line starts on a line of its own
    // (the chunks start on one), so its first line holds its header and the
    // fields put first; smaller ones share lines, 16 bytes apart.
    static constexpr std::size_t kLine = 64;
    static constexpr std::size_t kSlotBytes = sizeof(T) > kLine / 2
                                                  ? (sizeof(T) + kLine - 1) / kLine* kLine
                                                  : (sizeof(T) + kAlign - 1) / kAlign* kAlign;

    static void* Allocate(std::size_t size) {
        if constexpr (kPooled) {
            if (size == sizeof(T)) return Instance().Allocate();
            return ::operator new(size);
        } else {
            return ::operator new(size, std::align_val_t(alignof(T)));
        }
    }
    static void Free(void* p, std::size_t size) noexcept {
        if constexpr (kPooled) {
            if (size == sizeof(T)) {
                Instance().Free(p);
                return;
            }
            ::operator delete(p);
        } else {
            ::operator delete(p, std::align_val_t(alignof(T)));
        }
    }

private:
    static Slab& Instance() {
        // Never destroyed: an object may be freed while statics are torn down.
        static Slab* slab = new Slab(kSlotBytes);
        return *slab;
    }
};

} // namespace platform::detail
