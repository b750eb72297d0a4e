#pragma once
// LoomQueue: the loom's queue of immediate actions. Any number of producer
// threads push; one consumer thread (the main thread) drains.
//
// One queue order: every push takes a ticket from one shared counter, and the
// drain runs actions in ticket order. Of two pushes, the one that returned
// before the other began has the smaller ticket, whichever threads made them,
// so it runs first. That counter is the only memory all producers write.
//
// Storage: each producer thread writes its actions, each with its ticket, into
// a stream of its own (a chain of chunks of 256 entries), so a push writes
// only memory its own core already holds. The drain merges the streams by
// ticket: the next ticket is at the front of exactly one stream. A thread's
// stream in a queue is made at its first push there (under the queue's lock)
// and left when the thread ends; the drain drops a left stream once it is
// empty. Chunks come from a pool shared by every queue of the process.
//
// Lifecycle: made open. Close() sets a bit in the ticket counter itself, so a
// push is either before the close (it gets a ticket and lands) or after it
// (refused), never half of each. Retire() closes, destroys what is queued and
// lets the streams go; the object stays valid and refuses every push. The
// destructor retires.

#include "sdk/core/LoomLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LoomQueue {
public:
    using Action = std::function<void()>;
    /// What the drain calls for each action, in queue order; it must not throw.
    using RunFn = void (*)(const Action&);
    struct Stream;

    /// An empty, open queue.
    LoomQueue();
    /// Retires the queue.
    ~LoomQueue();
    LoomQueue(const LoomQueue&) = delete;
    LoomQueue& operator=(const LoomQueue&) = delete;

    /// Queues `action` behind every action whose push returned before this
    /// one began, and leaves `action` empty. Returns false, keeping `action`,
    /// once the queue is closed. Any thread; no heap allocation once the
    /// thread has its stream and the shared pool has chunks to spare. If an
    /// allocation fails, std::bad_alloc leaves the queue as it was and
    /// `action` with the caller.
    bool Push(Action& action);
    /// Calls `run` on every action queued before the drain began, in queue
    /// order, destroying each right after it ran. Actions pushed during the
    /// drain (by `run` among others) wait for the next drain. A push that has
    /// its ticket but has not yet written its entry is waited for briefly
    /// (a running producer needs a few hundred nanoseconds); if it is still
    /// unwritten then (its thread lost the processor), the drain stops there
    /// and the next one goes on from it, so the order holds and the consumer
    /// is not held up. Returns how many ran. Consumer thread only.
    std::size_t Drain(RunFn run);
    /// Refuses every later push; what was queued before can still be drained.
    /// Any thread.
    void Close() noexcept;
    /// Closes, destroys every queued action without running it, and lets the
    /// streams go. Returns how many were destroyed. Consumer thread only.
    std::size_t Retire();
    /// Actions queued and not yet drained, counting pushes under way. Any thread.
    std::size_t Size() const noexcept;

private:
    Stream* StreamOfThisThread();
    Stream* Join();
    void Refresh();
    void DropLeftStreams();
    void Gather(std::uint64_t base, std::uint64_t to);
    std::uint64_t TakeRun(Stream& stream, std::uint64_t& at, std::uint64_t end, RunFn run);
    std::size_t Take(RunFn run);
    std::uint64_t End() const noexcept;

    // Each part on 128 bytes of its own: the processor fetches lines in
    // pairs, so 64 would still let one part's writers take the other's line.
    // The one line every push writes.
    alignas(128) std::atomic<std::uint64_t> tail_{0};
    // Written once, by Close(): the first refused ticket.
    alignas(128) std::atomic<std::uint64_t> closedAt_{~std::uint64_t{0}};
    const std::uint64_t id_; // unique in the process, never reused
    // Guards streams_ and retired_.
    alignas(128) LoomLock lock_;
    std::vector<std::shared_ptr<Stream>> streams_;
    bool retired_ = false;
    std::atomic<std::uint64_t> streamsVersion_{0}; // bumped whenever streams_ changes
    // The consumer's side.
    alignas(128) std::atomic<std::uint64_t> head_{0};
    std::uint64_t seenVersion_ = ~std::uint64_t{0};
    std::vector<Stream*> readers_; // the streams as of seenVersion_
    struct WindowSlot {
        void* entry = nullptr;
        Stream* stream = nullptr;
    };
    std::vector<WindowSlot> window_; // the drain's current tickets, placed by ticket
};
