#include "platform/core/Routine.h"

#include "platform/core/Component.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cassert>
#include <exception>

namespace platform {

struct RoutineEntry {
    RoutineScheduler* scheduler = nullptr;
    std::uint32_t index = 0;
    std::uint32_t generation = 1;
    bool alive = false;
    bool running = false;
    bool stopRequested = false;
    Component* owner = nullptr;
    Routine::Handle root;
    Routine::Handle leaf; // the innermost routine of the chain: the one to resume
};

// ---------------------------------------------------------------------------
// [SECTION] Routine

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        // A child finished: its parent continues at once, within the same resume.
        if (p.entry) p.entry->leaf = Handle::from_address(p.continuation.address());
        return p.continuation;
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() const noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("a frame routine stopped on an exception: ") + e.what());
    } catch (...) {
        Log::Error("a frame routine stopped on an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    promise_type& child = handle_.promise();
    child.entry = parent.promise().entry;
    child.continuation = parent;
    if (child.entry) child.entry->leaf = handle_;
    return handle_; // run the child until its first wait
}

// ---------------------------------------------------------------------------
// [SECTION] Awaiters

namespace {
RoutineEntry* EntryOf(Routine::Handle h) {
    RoutineEntry* e = h.promise().entry;
    assert(e && "a frame routine must be started with StartRoutine before it waits");
    return e;
}
} // namespace

void WaitSeconds::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = EntryOf(h);
    e->scheduler->WaitSeconds(e, seconds);
}
void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = EntryOf(h);
    e->scheduler->WaitNextFrame(e);
}
void NextPhysicsStep::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = EntryOf(h);
    e->scheduler->WaitPhysics(e);
}
void WaitUntil::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = EntryOf(h);
    e->scheduler->WaitCondition(e, condition);
}

// ---------------------------------------------------------------------------
// [SECTION] Scheduler

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    for (auto& e : entries_)
        if (e->alive) {
            e->stopRequested = true;
            e->running = false;
            Finish(e.get());
        }
}

RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    RoutineEntry* e;
    if (!free_.empty()) {
        e = entries_[free_.back()].get();
        free_.pop_back();
    } else {
        entries_.push_back(std::make_unique<RoutineEntry>());
        e = entries_.back().get();
        e->index = static_cast<std::uint32_t>(entries_.size() - 1);
        e->scheduler = this;
    }
    e->alive = true;
    e->running = false;
    e->stopRequested = false;
    e->owner = owner;
    e->root = h;
    e->leaf = h;
    h.promise().entry = e;
    ++alive_;
    const RoutineId id{e->index, e->generation};
    if (owner) owner->routines_.push_back(id);
    Resume(e);
    return id;
}

RoutineEntry* RoutineScheduler::Lookup(RoutineId id) const {
    if (!id.IsValid() || id.index >= entries_.size()) return nullptr;
    RoutineEntry* e = entries_[id.index].get();
    return (e->alive && e->generation == id.generation) ? e : nullptr;
}

bool RoutineScheduler::Live(RoutineEntry* e, std::uint32_t generation) const {
    return e->alive && e->generation == generation && !e->stopRequested;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    RoutineEntry* e = Lookup(id);
    return e && !e->stopRequested;
}

void RoutineScheduler::Stop(RoutineId id) {
    RoutineEntry* e = Lookup(id);
    if (!e) return;
    e->stopRequested = true;
    if (!e->running) Finish(e);
}

void RoutineScheduler::Resume(RoutineEntry* e) {
    e->running = true;
    e->leaf.resume();
    e->running = false;
    if (e->stopRequested || e->root.done()) Finish(e);
}

void RoutineScheduler::Finish(RoutineEntry* e) {
    if (!e->alive) return;
    const RoutineId id{e->index, e->generation};
    e->alive = false;
    ++e->generation;
    if (e->generation == 0) e->generation = 1;
    --alive_;
    if (e->owner) {
        auto& list = e->owner->routines_;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        e->owner = nullptr;
    }
    // Destroying the root frame destroys the awaited children held in it.
    Routine::Handle root = e->root;
    e->root = {};
    e->leaf = {};
    root.destroy();
    free_.push_back(e->index);
}

void RoutineScheduler::WaitSeconds(RoutineEntry* e, double seconds) {
    if (seconds <= 0.0) {
        WaitNextFrame(e);
        return;
    }
    timed_.push_back({clock + seconds, sequence_++, e, e->generation});
    std::push_heap(timed_.begin(), timed_.end(), std::greater<>());
}

void RoutineScheduler::WaitNextFrame(RoutineEntry* e) { frameWaiters_.push_back({e, e->generation, frameIndex}); }

void RoutineScheduler::WaitPhysics(RoutineEntry* e) { physicsWaiters_.push_back({e, e->generation, stepIndex}); }

void RoutineScheduler::WaitCondition(RoutineEntry* e, std::function<bool()> condition) {
    conditions_.push_back({e, e->generation, frameIndex, std::move(condition)});
}

void RoutineScheduler::ResumePhysicsWaiters(std::uint64_t step) {
    stepIndex = step;
    physicsScratch_.clear();
    std::swap(physicsScratch_, physicsWaiters_);
    for (const Waiter& w : physicsScratch_) {
        if (!Live(w.entry, w.generation)) continue;
        if (w.since >= step) {
            physicsWaiters_.push_back(w); // began waiting during this very step: the next one
            continue;
        }
        Resume(w.entry);
    }
}

void RoutineScheduler::ResumeFrameWaiters(std::uint64_t frame, double now) {
    frameIndex = frame;
    clock = now;

    frameScratch_.clear();
    std::swap(frameScratch_, frameWaiters_);
    for (const Waiter& w : frameScratch_) {
        if (!Live(w.entry, w.generation)) continue;
        if (w.since >= frame) {
            frameWaiters_.push_back(w);
            continue;
        }
        Resume(w.entry);
    }

    while (!timed_.empty() && timed_.front().due <= now) {
        std::pop_heap(timed_.begin(), timed_.end(), std::greater<>());
        const Timed t = timed_.back();
        timed_.pop_back();
        if (Live(t.entry, t.generation)) Resume(t.entry);
    }

    conditionScratch_.clear();
    std::swap(conditionScratch_, conditions_);
    for (Conditional& c : conditionScratch_) {
        if (!Live(c.entry, c.generation)) continue;
        if (c.since >= frame || !c.condition()) {
            conditions_.push_back(std::move(c));
            continue;
        }
        Resume(c.entry);
    }
}

} // namespace platform
