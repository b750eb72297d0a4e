#include "platform/core/Routine.h"

#include "platform/core/Component.h"
#include "platform/core/GameClock.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <cassert>
#include <exception>

namespace platform {

struct RoutineEntry {
    bool alive = false;
    Component* owner = nullptr;
    Routine::Handle root; // destroying it destroys the children awaited inside it
    // The coroutine suspended at the routine's wait: the root, or the child it
    // awaits (kept here, not in the frames, so the frames stay small).
    Routine::Handle innermost;
};

// ---------------------------------------------------------------------------
// [SECTION] Frame pool

namespace {

// Size classes of 16-byte steps up to 1 KiB; larger frames use the heap.
// Fine steps keep small frames dense (a 72-byte frame takes 80 bytes, not
// 128), so a frame's worth of resumes walks fewer cache lines: about 5% off
// a frame of 10,000 routines resuming every frame.
constexpr std::size_t kStep = 16;
constexpr std::size_t kClasses = 64;
constexpr std::size_t kChunkBytes = 64 * 1024;

struct FramePool {
    struct FreeNode {
        FreeNode* next;
    };
    // Chunks start on a cache line, so frames of a multiple of 64 bytes
    // carved one after another from a chunk each take whole lines.
    struct alignas(64) Chunk {
        std::byte bytes[kChunkBytes];
    };
    FreeNode* freeLists[kClasses] = {};
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::byte* cursor = nullptr;
    std::size_t left = 0;

    void* Allocate(std::size_t cls) {
        if (FreeNode* n = freeLists[cls]) {
            freeLists[cls] = n->next;
            return n;
        }
        const std::size_t bytes = (cls + 1) * kStep;
        if (left < bytes) {
            chunks.push_back(std::make_unique<Chunk>());
            cursor = chunks.back()->bytes;
            left = kChunkBytes;
        }
        void* p = cursor;
        cursor += bytes;
        left -= bytes;
        return p;
    }
    void Free(void* p, std::size_t cls) {
        auto* n = static_cast<FreeNode*>(p);
        n->next = freeLists[cls];
        freeLists[cls] = n;
    }
};

FramePool& Pool() {
    // Never destroyed: a frame may be freed while thread-locals are torn down.
    thread_local FramePool* pool = new FramePool();
    return *pool;
}

} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (size == 0 || size > kStep * kClasses) return ::operator new(size);
    return Pool().Allocate((size - 1) / kStep);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    if (size == 0 || size > kStep * kClasses) {
        ::operator delete(p);
        return;
    }
    Pool().Free(p, (size - 1) / kStep);
}

// ---------------------------------------------------------------------------
// [SECTION] Routine

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    // A child that finished goes back to its parent at once. One that ended
    // on an exception ends the whole routine: the parent must not carry on as
    // if the child's work were done.
    if (p.continuation && !p.failed) {
        if (p.scheduler) p.scheduler->SetInnermost(p.index, p.continuation);
        return p.continuation;
    }
    if (p.scheduler) p.scheduler->RootFinished();
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    failed = true;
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
    promise_type& p = parent.promise();
    child.scheduler = p.scheduler;
    child.index = p.index;
    child.generation = p.generation;
    child.continuation = parent;
    if (p.scheduler) p.scheduler->SetInnermost(p.index, handle_);
    return handle_; // run the child until its first wait
}

// ---------------------------------------------------------------------------
// [SECTION] Awaiters

namespace {
RoutineScheduler& SchedulerOf(Routine::Handle h) {
    assert(h.promise().scheduler && "a frame routine must be started with StartRoutine before it waits");
    return *h.promise().scheduler;
}
} // namespace

void WaitSeconds::await_suspend(Routine::Handle h) const {
    SchedulerOf(h).WaitSeconds(h, seconds);
}
void NextPhysicsStep::await_suspend(Routine::Handle h) const {
    SchedulerOf(h).WaitPhysics(h);
}

// ---------------------------------------------------------------------------
// [SECTION] Scheduler

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    for (std::uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->alive) Finish(i);
}

RoutineId RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(std::make_unique<RoutineEntry>());
        generations_.push_back(1);
    }
    RoutineEntry& e = *entries_[index];
    e.alive = true;
    e.owner = owner;
    e.root = h;
    e.innermost = h;
    auto& promise = h.promise();
    promise.scheduler = this;
    promise.index = index;
    promise.generation = generations_[index];
    ++alive_;
    ReserveFrameWaits();
    const RoutineId id{index, generations_[index]};
    if (owner) owner->routines_.push_back(id);
    Resume(index, h);
    return id;
}

bool RoutineScheduler::IsRunning(RoutineId id) const {
    return id.IsValid() && id.index < entries_.size() && Live(id.index, id.generation) &&
           entries_[id.index]->alive;
}

void RoutineScheduler::Stop(RoutineId id) {
    if (!IsRunning(id)) return;
    // A routine that is running right now (it stopped itself, or a routine it
    // started stopped it) cannot be destroyed under its own feet: it goes
    // once it reaches its next wait.
    if (id.index == current_) {
        StopRunning(id.index, &currentEnded_);
        return;
    }
    for (Outer& o : outer_)
        if (o.index == id.index) {
            StopRunning(id.index, &o.ended);
            return;
        }
    Finish(id.index);
}

void RoutineScheduler::StopRunning(std::uint32_t index, bool* endedFlag) {
    *endedFlag = true;
    RoutineEntry& e = *entries_[index];
    const RoutineId id{index, generations_[index]};
    ++generations_[index]; // its waits from now on are stale
    // Its owner may be gone before the routine reaches its wait (a scene
    // loaded from inside it): let go of the owner now.
    if (e.owner) {
        auto& list = e.owner->routines_;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        e.owner = nullptr;
    }
}

void RoutineScheduler::Resume(std::uint32_t index, std::coroutine_handle<> handle) {
    outer_.push_back({current_, currentEnded_});
    current_ = index;
    currentEnded_ = false;
    handle.resume();
    const bool done = currentEnded_;
    const Outer saved = outer_.back();
    outer_.pop_back();
    current_ = saved.index;
    currentEnded_ = saved.ended;
    if (done) Finish(index);
}

void RoutineScheduler::Finish(std::uint32_t index) {
    RoutineEntry& e = *entries_[index];
    if (!e.alive) return;
    const RoutineId id{index, e.root.promise().generation};
    e.alive = false;
    generations_[index] = id.generation + 1 == 0 ? 1 : id.generation + 1;
    --alive_;
    if (e.owner) {
        auto& list = e.owner->routines_;
        list.erase(std::remove(list.begin(), list.end(), id), list.end());
        e.owner = nullptr;
    }
    Routine::Handle root = e.root;
    e.root = {};
    UnqueueFrameWait(e.innermost);
    e.innermost = {};
    root.destroy();
    free_.push_back(index);
}

void RoutineScheduler::SetInnermost(std::uint32_t index, Routine::Handle h) {
    entries_[index]->innermost = h;
}

void RoutineScheduler::ReserveFrameWaits() {
    // A live routine queues at most one next-frame wait per frame (it then
    // sleeps until the next frame's drain), and a stopped one queues no more;
    // so the waits still to come in a frame are at most the routines alive
    // now, plus those started later, and every start and every frame's swap
    // comes through here. Only frameWaiters_ grows: frameReady_ may be under
    // a drain.
    FrameList& list = frameWaiters_;
    const auto need = static_cast<std::uint32_t>(alive_);
    if (list.capacity - list.size >= need) return;
    std::uint32_t capacity = list.capacity < 64 ? 64 : list.capacity;
    while (capacity - list.size < need)
        capacity *= 2;
    auto data = std::make_unique<Routine::Handle[]>(capacity);
    std::copy(list.data.get(), list.data.get() + list.size, data.get());
    list.data = std::move(data);
    list.capacity = capacity;
}

void RoutineScheduler::UnqueueFrameWait(Routine::Handle waiting) {
    // A list holds only the waits of live routines (this function takes a
    // stopped one's out), and a coroutine waits in one place at a time: so a
    // slot that holds this handle is its pending wait, or one already
    // resumed earlier in this frame's drain, which clearing does not harm.
    const std::uint32_t slot = waiting.promise().frameSlot;
    for (FrameList* list : {&frameWaiters_, &frameReady_})
        if (slot < list->size && list->data[slot] == waiting) list->data[slot] = {};
}

void RoutineScheduler::WaitSeconds(Routine::Handle h, double seconds) {
    // A NaN (a bad 0/0 in game data) waits like 0: in the heap it would
    // compare equal to every due time and hold back every other timed wait.
    if (!(seconds > 0.0)) {
        WaitNextFrame(h);
        return;
    }
    // A wait too short to move the clock past this frame's (a tiny or
    // rounded-away n) resumes next frame; due now, it would resume again in
    // this frame's loop, over and over.
    const double due = GameClock::DueAt(clock, seconds);
    if (!(due > clock)) {
        WaitNextFrame(h);
        return;
    }
    const auto& p = h.promise();
    timed_.Schedule(due, Timed{h, p.index, p.generation});
}

void RoutineScheduler::WaitPhysics(Routine::Handle h) {
    const auto& p = h.promise();
    physicsWaiters_.push_back({h, p.index, p.generation, stepIndex});
}

void RoutineScheduler::WaitCondition(Routine::Handle h, std::function<bool()> condition) {
    const auto& p = h.promise();
    conditions_.push_back({h, p.index, p.generation, frameIndex, std::move(condition)});
}

bool RoutineScheduler::Holds(const Conditional& c) {
    // The condition is the routine's own code: an exception in it stops the
    // routine like one in its body, instead of leaving the frame and
    // stranding every condition tested after it.
    try {
        return c.condition();
    } catch (const std::exception& e) {
        Log::Error(std::string("a frame routine stopped on an exception: ") + e.what());
    } catch (...) {
        Log::Error("a frame routine stopped on an unknown exception");
    }
    if (Live(c.index, c.generation)) Finish(c.index);
    return false;
}

void RoutineScheduler::BeginFrame(std::uint64_t frame, double now) {
    frameIndex = frame;
    clock = now;
    std::swap(frameReady_, frameWaiters_); // frameReady_ was drained last frame
    ReserveFrameWaits();
}

void RoutineScheduler::ResumePhysicsWaiters(std::uint64_t step) {
    stepIndex = step;
    if (physicsWaiters_.empty()) return;
    physicsScratch_.clear();
    std::swap(physicsScratch_, physicsWaiters_);
    for (const StepWaiter& w : physicsScratch_) {
        if (!Live(w.index, w.generation)) continue;
        if (w.since >= step) {
            physicsWaiters_.push_back(w); // began waiting during this very step: the next one
            continue;
        }
        Resume(w.index, w.handle);
    }
}

void RoutineScheduler::ResumeFrameWaiters(std::uint64_t frame, double now) {
    frameIndex = frame;
    clock = now;

    if (frameReady_.size != 0) {
        // Not nested in another resume here, so the light path will do. Waits
        // made while draining go to frameWaiters_, so this list neither grows
        // nor moves meanwhile; a routine stopped meanwhile leaves an empty slot.
        const Routine::Handle* const end = frameReady_.data.get() + frameReady_.size;
        for (const Routine::Handle* it = frameReady_.data.get(); it != end; ++it) {
            Routine::Handle h = *it;
            if (!h) continue;
            const std::uint32_t index = h.promise().index;
            current_ = index;
            h.resume();
            if (currentEnded_) {
                currentEnded_ = false;
                current_ = kNone;
                Finish(index);
            }
        }
        current_ = kNone;
        frameReady_.size = 0;
    }

    if (!timed_.Empty()) {
        // A resumed routine's next timed wait is due later than now, so none
        // of them joins this frame's. Not nested in another resume here: the
        // light path, as above.
        timed_.Drain(now, TimerWheel<Timed>::Order::Due, [this](const TimerWheel<Timed>::Entry& e) {
            const std::uint32_t index = e.payload.index;
            if (!Live(index, e.payload.generation)) return;
            current_ = index;
            e.payload.handle.resume();
            if (currentEnded_) {
                currentEnded_ = false;
                current_ = kNone;
                Finish(index);
            }
        });
        current_ = kNone;
    }

    if (!conditions_.empty()) {
        conditionScratch_.clear();
        std::swap(conditionScratch_, conditions_);
        for (Conditional& c : conditionScratch_) {
            if (!Live(c.index, c.generation)) continue;
            if (c.since >= frame || !Holds(c)) {
                if (Live(c.index, c.generation)) conditions_.push_back(std::move(c));
                continue;
            }
            // The condition itself may have stopped the routine (it deactivated the owner).
            if (Live(c.index, c.generation)) Resume(c.index, c.handle);
        }
    }
}

} // namespace platform
