#pragma once
// Frame routines: C++20 coroutines owned by a component.
//
//   Routine Blink(Ref<Lamp> lamp) {
//       while (lamp) {
//           lamp->Toggle();
//           co_await WaitSeconds{0.5};
//       }
//   }
//   StartRoutine(Blink(this));
//
// A routine runs until its first wait when started, then resumes at the point
// of the frame its wait names:
//   - WaitSeconds{n}: the first frame whose game clock is at least the clock
//     at the wait plus n (frame phase "routines"), allowing for float frame
//     deltas (GameClock.h); n <= 0 (or NaN), or an n too small to move the
//     clock, resumes next frame.
//     At time scale 0 the clock stands still, so it never resumes.
//   - NextFrame{}: the next frame's routine phase.
//   - NextPhysicsStep{}: right after the next fixed physics step.
//   - WaitUntil(cond): the condition is tested once per frame, from the next
//     frame on; the routine resumes in the first frame it holds. An exception
//     in the condition stops the routine with one error line.
//   - co_await OtherRoutine(...): runs the other routine to its end, then
//     continues (the child shares the parent's owner and is stopped with it).
//     An exception that ends the child stops the parent too, with one error
//     line; nothing after the parent's wait runs.
// Routines stop when their owner is destroyed or its object is deactivated;
// disabling only the component does not stop them. A stopped routine is
// destroyed at its current wait: its locals are destructed, nothing after the
// wait runs. Hold Refs, not raw pointers, across waits.
//
// Conditions: name them, then wait.
//
//   auto arrived = [target, name = std::string("gate")] { return !target || Reached(name); };
//   co_await WaitUntil(arrived);
//
// GCC 12 mishandles temporaries that have a destructor inside a co_await
// expression: it destroys them twice or frees them while the routine is
// suspended (a closure capturing a std::shared_ptr, a std::string or a Ref, a
// std::function, an awaiter holding one). So no awaiter here owns anything
// with a destructor: WaitUntil(cond) keeps a reference to a named condition
// (a local of the routine or a member of its owner; it lives as long as the
// wait), and only a condition that is trivially copied and destroyed (a
// closure capturing plain pointers and numbers) may be written inline; a
// Ref copies through the copy remap table, so it must be named too:
//
//   co_await WaitUntil([this] { return doorOpen_; });   // fine: nothing to destroy
//   co_await WaitUntil([ref] { return !ref; });          // refused at compile time: name it
//
// WaitSeconds, NextFrame and NextPhysicsStep hold only numbers; a child
// routine is awaited in place (its Routine hands the coroutine over without
// copies), both safe as written above.

#include "platform/core/TimerWheel.h"

#include <cassert>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Component;
class RoutineScheduler;
struct RoutineEntry;

/// Handle to a started routine; stale once it has finished or been stopped.
struct RoutineId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool IsValid() const { return generation != 0; }
    friend bool operator==(const RoutineId&, const RoutineId&) = default;
};

/// The return type of every frame routine.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        // The started routine this coroutine belongs to (a child shares its parent's).
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t index = 0;
        std::uint32_t generation = 0;
        Handle continuation; // the routine awaiting this one, if any
        // Where this coroutine's last next-frame wait went in the scheduler's
        // list, so stopping the routine can take that wait out again.
        std::uint32_t frameSlot = 0;
        Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        bool failed = false; // ended on an exception (already logged)
        void return_void() const noexcept {}
        void unhandled_exception() noexcept;
        // Frames come from a per-thread pool of size classes, so the frames of
        // routines started together sit together in memory.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    /// Awaiting a routine runs it as a child of the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    /// Hands the coroutine over (the scheduler takes it when the routine starts).
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

/// Resume at the first frame whose game clock is at least now + seconds.
struct WaitSeconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume in the next frame's routine phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    inline void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume right after the next fixed physics step.
struct NextPhysicsStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// The awaiter WaitUntil makes. It holds the condition itself only when that
/// has nothing to destroy, else a reference to it, so it is trivially
/// destructible (see the GCC 12 note at the top).
template <class F>
struct ConditionWait {
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>);
    F condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

/// Resume in the first frame (from the next one on) in which `condition()`
/// is true. The condition is referenced, not copied: it must outlive the wait
/// (a named local of the routine, or a member of its owner).
template <class F>
requires std::is_invocable_r_v<bool, F&> ConditionWait<std::reference_wrapper<F>> WaitUntil(F& condition) {
    return {std::ref(condition)};
}

/// The same for a condition written inline; only one with nothing to destroy
/// (a closure of plain pointers and numbers, a function pointer) is accepted.
template <class F>
requires(!std::is_lvalue_reference_v<F> && std::is_invocable_r_v<bool, std::decay_t<F>&>)
    ConditionWait<std::decay_t<F>> WaitUntil(F&& condition) {
    static_assert(
        std::is_trivially_copyable_v<std::decay_t<F>> && std::is_trivially_destructible_v<std::decay_t<F>>,
        "WaitUntil: a condition that captures something not trivially copied or destroyed (a std::string, a "
        "std::shared_ptr, a Ref, a std::function) must be named first: "
        "auto ready = [...] { ... }; co_await WaitUntil(ready);");
    return {condition};
}

/// Runs the routines of one world. Owned by World; the frame calls its phases.
///
/// The hot path (a routine resuming every frame) touches only a flat list of
/// bare coroutine handles and the coroutine frame itself: a next-frame wait
/// is one handle appended, its resume one handle read. Stopping a routine
/// takes its queued next-frame wait out of the list (the frame remembers the
/// slot; an emptied slot is skipped), so the list never holds a stale handle
/// and a resume needs no generation check. The per-routine record is read
/// only to start, stop and finish.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();

    /// Starts `routine` for `owner`, running it to its first wait now.
    RoutineId Start(Component* owner, Routine routine);
    /// Stops one routine (deferred to its next wait if it is running right now).
    void Stop(RoutineId id);
    bool IsRunning(RoutineId id) const;

    /// Frame phases. BeginFrame comes first in every frame.
    void BeginFrame(std::uint64_t frameIndex, double clock);
    void ResumePhysicsWaiters(std::uint64_t stepIndex);
    void ResumeFrameWaiters(std::uint64_t frameIndex, double clock);

    /// Number of routines alive (for tests and the report).
    int Count() const { return alive_; }

    // Called by the awaiters with the waiting coroutine.
    void WaitSeconds(Routine::Handle h, double seconds);
    void WaitNextFrame(Routine::Handle h) {
        // Room is made in advance (see ReserveFrameWaits), so no growth here.
        assert(frameWaiters_.size < frameWaiters_.capacity);
        h.promise().frameSlot = frameWaiters_.size;
        frameWaiters_.data[frameWaiters_.size++] = h;
    }
    void WaitPhysics(Routine::Handle h);
    void WaitCondition(Routine::Handle h, std::function<bool()> condition);
    /// Called when a started routine's outermost coroutine has finished.
    void RootFinished() { currentEnded_ = true; }
    /// Called when routine `index` starts awaiting a child, or a child it awaited finished:
    /// `h` is the coroutine now innermost, the one that will sit at the routine's waits.
    void SetInnermost(std::uint32_t index, Routine::Handle h);

    /// The clock, frame and step counters the awaiters read.
    double clock = 0.0;
    std::uint64_t frameIndex = 0;
    std::uint64_t stepIndex = 0;

private:
    // A flat array of next-frame waits; an empty handle is a wait taken out
    // because its routine stopped. It always has room for the waits still
    // to come in the frame, so a wait's inline code is a few stores with no
    // call, and the routine's resume function saves no registers for it.
    struct FrameList {
        std::unique_ptr<Routine::Handle[]> data;
        std::uint32_t size = 0;
        std::uint32_t capacity = 0;
    };
    struct StepWaiter {
        std::coroutine_handle<> handle;
        std::uint32_t index;
        std::uint32_t generation;
        std::uint64_t since; // the step at which the wait began
    };
    struct Timed {
        std::coroutine_handle<> handle;
        std::uint32_t index;
        std::uint32_t generation;
    };
    struct Conditional {
        std::coroutine_handle<> handle;
        std::uint32_t index;
        std::uint32_t generation;
        std::uint64_t since;
        std::function<bool()> condition;
    };

    bool Live(std::uint32_t index, std::uint32_t generation) const {
        return generations_[index] == generation;
    }
    void Resume(std::uint32_t index, std::coroutine_handle<> handle);
    void Finish(std::uint32_t index);
    /// Makes room in frameWaiters_ for every next-frame wait that can still come this frame.
    void ReserveFrameWaits();
    /// Takes the queued next-frame wait of `waiting` (a suspended coroutine) out, if it has one.
    void UnqueueFrameWait(Routine::Handle waiting);
    /// Tests a condition; one that throws stops its routine (with an error line) and reads false.
    bool Holds(const Conditional& c);
    /// Marks a routine that is running right now as stopped: its waits from
    /// now on are stale and it is destroyed once its resume returns.
    void StopRunning(std::uint32_t index, bool* endedFlag);

    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    std::vector<std::uint32_t> generations_; // current generation per entry; bumped when it stops
    std::vector<std::uint32_t> free_;
    // Next-frame waits made during a frame resume in the next one: BeginFrame
    // swaps them into frameReady_, which the routine phase then drains.
    FrameList frameWaiters_, frameReady_;
    std::vector<StepWaiter> physicsWaiters_, physicsScratch_;
    // Timed waits; those due in a frame resume by due time, then in the
    // order they were made.
    TimerWheel<Timed> timed_;
    std::vector<Conditional> conditions_, conditionScratch_;
    int alive_ = 0;
    static constexpr std::uint32_t kNone = 0xffffffffu;
    std::uint32_t current_ = kNone; // the routine being resumed right now
    bool currentEnded_ = false;     // it finished or was stopped: destroyed once its resume returns
    // Routines whose resume is under way further up the call stack (one
    // routine started another, which runs to its first wait at once).
    struct Outer {
        std::uint32_t index;
        bool ended;
    };
    std::vector<Outer> outer_;
};

inline void NextFrame::await_suspend(Routine::Handle h) const {
    h.promise().scheduler->WaitNextFrame(h);
}

template <class F>
void ConditionWait<F>::await_suspend(Routine::Handle h) const {
    // The std::function is made here, in an ordinary function, never as a
    // temporary of the routine's co_await expression.
    assert(h.promise().scheduler && "a frame routine must be started with StartRoutine before it waits");
    h.promise().scheduler->WaitCondition(h, std::function<bool()>(condition));
}

} // namespace platform
