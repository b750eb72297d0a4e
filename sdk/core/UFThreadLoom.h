#pragma once
// UFThreadLoom: the main-thread dispatcher.
//
// Worker threads (network replies, the test console) hand it actions with
// QueueOnMainThread; it runs them on the main thread in the next frame step.
// It can also run an action off the main thread with RunAsync, with a cap on
// how many such actions run at once.
//
// Lifecycle: a loom is a component on a scene object (SDKBinding puts it on
// its own persistent object first thing at start-up; Current() makes one,
// not persistent, if none was ever made). When a loom is created it becomes
// the current loom; when the current loom is disabled there is none, and
// none is made again: an action queued then is dropped with an error line.
// Actions still queued in a disabled loom stay there and never run.
//
// The frame step (OnFrame, main thread, while enabled):
//   1. take every immediate action queued before the step began, in queue
//      order (LoomQueue: no lock, so the step never waits behind producers;
//      if a push begun earlier is still being written on a thread that lost
//      its processor, the step stops at it after a few microseconds, and it
//      and the actions queued after it run in a later step, still in order);
//   2. run them (an action queued by one of them runs in the next frame step);
//   3. take, under the delayed lock, every delayed item whose due time is at
//      or before the game clock, in queue order (not sorted by due time);
//   4. run them outside any lock.
// A failing action is caught, logged with its message, and the rest of the
// frame's batch still runs.
//
// Clock: the engine's game clock, World::Current()->Time().time (scaled, as
// of the start of the frame; it stands still at time scale 0). Queuing from
// another thread reads the clock the loom published at its last frame step.
//
// Queue order: of two actions queued for the next frame step, the one whose
// QueueOnMainThread returned before the other's began runs first, whichever
// threads queued them (one ticket counter orders every push).
//
// Threading: immediate actions go through a lock-free queue; delayed ones
// under the delayed lock, which is never held while an action runs. The
// queues live in a state block that outlives the component, so a worker that
// queues while the loom goes away never touches freed memory.

#include "platform/core/Component.h"
#include "sdk/core/DelayedQueueItem.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class UFThreadLoom : public platform::Component {
    GIANTS_COMPONENT(UFThreadLoom)
public:
    using Action = std::function<void()>;

    UFThreadLoom();
    UFThreadLoom(const UFThreadLoom& other);
    ~UFThreadLoom() override;

    /// Upper bound on RunAsync actions that may run at once. Initially 8.
    static inline std::atomic<int> maxThreads{8};
    /// Number of RunAsync actions running now.
    static inline std::atomic<int> numThreads{0};

    /// The current loom, made (not persistent) on first use if none was ever
    /// made; null after the current loom was disabled. Main thread.
    static UFThreadLoom* Current();
    /// Runs `action` in the next frame step. Any thread.
    static void QueueOnMainThread(Action action);
    /// Runs `action` in the first frame step whose clock reached now + `time`
    /// seconds; 0 is the next frame step, a negative delay is due at once and
    /// runs after that step's immediate actions. Any thread.
    static void QueueOnMainThread(Action action, float time);
    /// Runs `action` on a thread of the shared pool (ThreadPool.h), first waiting (polling every
    /// millisecond, no time-out) while numThreads >= maxThreads. A failure
    /// inside `action` is swallowed and still frees its place. Always returns
    /// an empty handle.
    static std::thread::id RunAsync(Action action);

    /// Actions waiting in this loom (both queues); for tests and reports.
    std::size_t PendingCount() const;
    /// Forgets that a loom was ever made (tests start from a clean process state).
    static void ResetForTesting();

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDisabled() override;

private:
    struct Queues;
    static void Initialize();
    static void RunAction(const Action& action);

    std::shared_ptr<Queues> queues_;
    std::vector<DelayedQueueItem> _currentDelayed;

    static inline std::atomic<bool> initialized{false};
};
