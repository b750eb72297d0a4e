#include "platform/core/TypedPool.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::detail {

namespace {

// One lock for every slab and the cells: they are touched when something is
// made or freed, never in a frame's walks.
std::mutex& Lock() {
    static std::mutex* lock = new std::mutex();
    return *lock;
}

constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr std::size_t kMinSlotsPerChunk = 16;

// Chunks are kept for the life of the process (reachable from here, so a
// leak check does not count them).
std::vector<std::byte*>& Chunks() {
    static std::vector<std::byte*>* chunks = new std::vector<std::byte*>();
    return *chunks;
}

struct CellPool {
    static constexpr std::size_t kPerChunk = 4096;
    std::vector<LiveCell*> free;
    LiveCell* next = nullptr;
    std::size_t left = 0;
};

CellPool& Cells() {
    static CellPool* pool = new CellPool();
    return *pool;
}

} // namespace

LiveCell* AcquireCell(void* target) {
    std::lock_guard<std::mutex> guard(Lock());
    CellPool& pool = Cells();
    LiveCell* cell;
    if (!pool.free.empty()) {
        cell = pool.free.back();
        pool.free.pop_back();
    } else {
        if (pool.left == 0) {
            pool.next = new LiveCell[CellPool::kPerChunk];
            Chunks().push_back(reinterpret_cast<std::byte*>(pool.next));
            pool.left = CellPool::kPerChunk;
        }
        cell = pool.next++;
        --pool.left;
    }
    cell->target = target;
    return cell;
}

void ReleaseCell(LiveCell* cell) {
    if (!cell) return;
    // Killed now if nothing did so before (an object freed outside a world's
    // reaping): a Ref that saw it must not see whatever takes the cell next.
    KillCell(cell);
    std::lock_guard<std::mutex> guard(Lock());
    Cells().free.push_back(cell);
}

Slab::Slab(std::size_t slotBytes) : slotBytes_(slotBytes) {}

void* Slab::Allocate() {
    std::lock_guard<std::mutex> guard(Lock());
    if (Node* n = free_) {
        free_ = n->next;
        return n;
    }
    if (left_ < slotBytes_) {
        const std::size_t bytes = std::max(kChunkBytes, slotBytes_ * kMinSlotsPerChunk);
        cursor_ = static_cast<std::byte*>(::operator new(bytes, std::align_val_t(64)));
        Chunks().push_back(cursor_);
        left_ = bytes;
    }
    void* p = cursor_;
    cursor_ += slotBytes_;
    left_ -= slotBytes_;
    return p;
}

void Slab::Free(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> guard(Lock());
    auto* n = static_cast<Node*>(p);
    n->next = free_;
    free_ = n;
}

} // namespace platform::detail
