#include "sdk/core/UFThreadLoom.h"

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "sdk/core/LoomLock.h"
#include "sdk/core/LoomQueue.h"
#include "sdk/core/ThreadPool.h"

#include <chrono>
#include <exception>
#include <string>

// The queues of one loom. Kept alive until the process ends (looms are made
// once per run, a few times in tests), so a worker that read the current
// block just before the loom went away still reaches live memory: the
// immediate queue refuses its push once closed, and `delayedOpen`, read under
// the delayed lock, tells it the same. A gone loom's immediate queue has
// handed its storage back to the shared pool, so a kept block is small.
// The delayed lock sits on a cache line of its own, apart from the list it
// guards: waiters spin reading the lock, and every append by the holder
// would otherwise take that line away from all of them.
struct UFThreadLoom::Queues {
    LoomQueue actions; // immediate actions; lock-free for producers

    alignas(64) LoomLock delayedLock; // the lock of _delayed
    alignas(64) std::vector<DelayedQueueItem> _delayed;
    bool delayedOpen = true;

    alignas(64) std::atomic<double> clock{0.0}; // the game clock as of the loom's last frame step
    std::thread::id mainThread;
};

namespace {

// The current loom (_current) and its queues.
std::atomic<UFThreadLoom*> g_current{nullptr};
std::atomic<void*> g_currentQueues{nullptr};
std::mutex g_keepAliveLock;

std::vector<std::shared_ptr<void>>& KeepAlive() {
    static std::vector<std::shared_ptr<void>> blocks;
    return blocks;
}

void RunGuarded(const std::function<void()>& action) {
    try {
        if (action) action();
    } catch (const std::exception& e) {
        platform::Log::Error(std::string("UFThreadLoom: a queued action failed: ") + e.what());
    } catch (...) {
        platform::Log::Error("UFThreadLoom: a queued action failed");
    }
}

void LogDropped() {
    platform::Log::Error("UFThreadLoom: no loom is running; a queued action was dropped");
}

} // namespace

UFThreadLoom::UFThreadLoom() : queues_(std::make_shared<Queues>()) {}

UFThreadLoom::UFThreadLoom(const UFThreadLoom& other)
    : Component(other), queues_(std::make_shared<Queues>()) {}

UFThreadLoom::~UFThreadLoom() {
    // Whatever is left will never run; let its captures go now.
    queues_->actions.Retire();
    std::vector<DelayedQueueItem> delayed;
    {
        std::lock_guard<LoomLock> guard(queues_->delayedLock);
        queues_->delayedOpen = false;
        delayed.swap(queues_->_delayed);
    }
    if (g_current.load() == this) {
        g_current.store(nullptr);
        g_currentQueues.store(nullptr);
    }
}

void UFThreadLoom::OnCreated() {
    queues_->mainThread = std::this_thread::get_id();
    queues_->clock.store(GetWorld().Time().time);
    {
        std::lock_guard<std::mutex> guard(g_keepAliveLock);
        KeepAlive().push_back(queues_);
    }
    g_currentQueues.store(queues_.get(), std::memory_order_release);
    g_current.store(this, std::memory_order_release);
    initialized.store(true);
}

void UFThreadLoom::OnDisabled() {
    if (g_current.load() != this) return;
    g_current.store(nullptr);
    g_currentQueues.store(nullptr);
    queues_->actions.Close();
    std::lock_guard<LoomLock> guard(queues_->delayedLock);
    queues_->delayedOpen = false;
}

void UFThreadLoom::OnFrame() {
    Queues& q = *queues_;
    const double now = GetWorld().Time().time;
    q.clock.store(now, std::memory_order_release);

    // 1-2. Immediate actions: those queued before the drain began, in queue
    // order; each one's captures go as soon as it has run.
    q.actions.Drain(&RunGuarded);

    // 3-4. Due delayed items, in queue order; the rest keep their order.
    {
        // The frame takes the lock ahead of waiting producers.
        q.delayedLock.lock_first();
        std::lock_guard<LoomLock> guard(q.delayedLock, std::adopt_lock);
        _currentDelayed.clear();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < q._delayed.size(); ++i) {
            if (q._delayed[i].time <= now) {
                _currentDelayed.push_back(std::move(q._delayed[i]));
            } else {
                if (kept != i) q._delayed[kept] = std::move(q._delayed[i]);
                ++kept;
            }
        }
        q._delayed.resize(kept);
    }
    for (const DelayedQueueItem& item : _currentDelayed)
        RunGuarded(item.action);
    _currentDelayed.clear();
}

void UFThreadLoom::Initialize() {
    if (initialized.load()) return;
    platform::World* world = platform::World::Current();
    if (!world) return; // nothing runs frames yet
    initialized.store(true);
    world->CreateObject("UFThreadLoom").AddComponent<UFThreadLoom>();
}

UFThreadLoom* UFThreadLoom::Current() {
    Initialize();
    return g_current.load(std::memory_order_acquire);
}

void UFThreadLoom::QueueOnMainThread(Action action) {
    QueueOnMainThread(std::move(action), 0.0f);
}

void UFThreadLoom::QueueOnMainThread(Action action, float time) {
    auto* q = static_cast<Queues*>(g_currentQueues.load(std::memory_order_acquire));
    if (!q && !initialized.load()) {
        Initialize();
        q = static_cast<Queues*>(g_currentQueues.load(std::memory_order_acquire));
    }
    if (!q) {
        LogDropped();
        return;
    }
    bool queued = false;
    if (time != 0.0f) {
        // On the main thread the world's clock is exact; elsewhere the clock
        // of the loom's last frame step is the best safe reading.
        double now = q->clock.load(std::memory_order_acquire);
        if (std::this_thread::get_id() == q->mainThread)
            if (platform::World* world = platform::World::Current()) now = world->Time().time;
        std::lock_guard<LoomLock> guard(q->delayedLock);
        if (q->delayedOpen) {
            q->_delayed.push_back(DelayedQueueItem{now + time, std::move(action)});
            queued = true;
        }
    } else {
        try {
            queued = q->actions.Push(action);
        } catch (const std::exception& e) {
            // Out of memory for the thread's first entries: nothing was queued.
            platform::Log::Error(std::string("UFThreadLoom: a queued action was dropped: ") + e.what());
            return;
        }
    }
    if (!queued) LogDropped();
}

std::thread::id UFThreadLoom::RunAsync(Action action) {
    Initialize();
    // Take a place atomically, so two callers cannot both slip under the cap.
    for (;;) {
        int running = numThreads.load();
        if (running < maxThreads.load() && numThreads.compare_exchange_weak(running, running + 1)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    try {
        ThreadPool::Shared().Submit([action = std::move(action)] { RunAction(action); });
    } catch (const std::exception& e) {
        // No thread could be started: give the place back rather than hold it forever.
        numThreads.fetch_sub(1);
        platform::Log::Error(std::string("UFThreadLoom.RunAsync: the action could not be started: ") +
                             e.what());
    }
    return {};
}

void UFThreadLoom::RunAction(const Action& action) {
    try {
        if (action) action();
    } catch (...) {
        // Failures of pool actions are dropped by contract.
    }
    numThreads.fetch_sub(1);
}

std::size_t UFThreadLoom::PendingCount() const {
    const std::size_t n = queues_->actions.Size();
    std::lock_guard<LoomLock> guard(queues_->delayedLock);
    return n + queues_->_delayed.size();
}

void UFThreadLoom::ResetForTesting() {
    initialized.store(false);
    g_current.store(nullptr);
    g_currentQueues.store(nullptr);
}
