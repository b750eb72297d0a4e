// Engine core: what a frame costs with many routines and components, and
// what copying a template costs. Rows that compare two kinds (timed against
// next-frame routines, routines against virtual steps, bare coroutines
// against bare virtual calls) run both in turns in one benchmark; the single
// rows are the same loops alone.

#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int kCount = 10000;

// The work every style below does each frame: a little arithmetic on its own
// state, of one of three kinds (the components are of three types, so the
// routines are of three kinds too, and both loops call through three
// different functions in turn). Handing DoNotOptimize the value itself let
// GCC compute into a scratch copy and never store the result, so the state
// never changed on either side; handing it the address makes the store happen.
template <int Kind>
struct Work {
    float value = 0.0f;
    void Do() {
        value = value * (0.99f - 0.01f * Kind) + 1.0f;
        benchmark::DoNotOptimize(&value);
    }
};

// The timed loops call this instead of World::Frame, so an instruction-count
// profile (callgrind --toggle-collect) can take exactly the timed frames.
[[gnu::noinline]] void TimedFrame(World& world) {
    world.Frame(1.0f / 60.0f);
    benchmark::ClobberMemory(); // keeps the call a call, not a jump, which callgrind would not count as
                                // inside
}

class RoutineHost : public Component {
    GIANTS_COMPONENT(RoutineHost)
};

// A routine keeps its state in its own frame, as a component keeps it in its fields.
template <int Kind>
Routine EveryFrame() {
    Work<Kind> work;
    for (;;) {
        work.Do();
        co_await NextFrame{};
    }
}

template <int Kind>
Routine Timed() {
    Work<Kind> work;
    for (;;) {
        work.Do();
        co_await WaitSeconds{1.0 / 120.0}; // due every frame at 60 frames per second
    }
}

// Components of mixed types with a virtual per-frame step doing the same work.
template <int Kind>
class Step : public Component {
    GIANTS_COMPONENT(Step)
public:
    Work<Kind> work;
    void OnFrame() override { work.Do(); }
};

class Idle : public Component {
    GIANTS_COMPONENT(Idle)
};

// Objects one after another, each with the component that `add` gives it
// (the i-th of kCount), so both frame benchmarks build the same scene.
template <class Add>
void Populate(World& world, const char* name, Add add) {
    for (int i = 0; i < kCount; ++i)
        add(world.CreateObject(name), i);
}

// Runs make.operator()<K>() for the kind K of the i-th item (i % 3).
template <class Make>
void WithKind(int i, Make make) {
    switch (i % 3) {
    case 0:
        make.template operator()<0>();
        break;
    case 1:
        make.template operator()<1>();
        break;
    default:
        make.template operator()<2>();
        break;
    }
}

void BM_FrameWithRoutinesEveryFrame(benchmark::State& state) {
    World world;
    Populate(world, "R", [](SceneObject& o, int i) {
        auto& h = o.AddComponent<RoutineHost>();
        WithKind(i, [&]<int K>() { h.StartRoutine(EveryFrame<K>()); });
    });
    // Past the first physics step too (the second frame at 60 per second),
    // which takes the components without a physics step off its list.
    StepFrames(world, 3, 1.0f / 60.0f);
    for (auto _ : state)
        TimedFrame(world);
    state.counters["per_frame_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithRoutinesEveryFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FrameWithVirtualSteps(benchmark::State& state) {
    World world;
    Populate(world, "V",
             [](SceneObject& o, int i) { WithKind(i, [&]<int K>() { o.AddComponent<Step<K>>(); }); });
    // Past the first physics step too (the second frame at 60 per second),
    // which takes the components without a physics step off its list.
    StepFrames(world, 3, 1.0f / 60.0f);
    for (auto _ : state)
        TimedFrame(world);
}
BENCHMARK(BM_FrameWithVirtualSteps)->Unit(benchmark::kMicrosecond);

// The same steps with the objects made first and the components after, so
// the components sit one after another in memory as the routines' frames do
// in their pool (above, each component sits among its object's allocations,
// and the frame's reads of a component span two cache lines more often).
void BM_FrameWithVirtualStepsPacked(benchmark::State& state) {
    World world;
    std::vector<SceneObject*> objects;
    objects.reserve(kCount);
    Populate(world, "V", [&](SceneObject& o, int) { objects.push_back(&o); });
    for (int i = 0; i < kCount; ++i)
        WithKind(i, [&]<int K>() { objects[i]->AddComponent<Step<K>>(); });
    StepFrames(world, 3, 1.0f / 60.0f);
    for (auto _ : state)
        TimedFrame(world);
}
BENCHMARK(BM_FrameWithVirtualStepsPacked)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The floor: the language's own resume against a virtual call, no engine.
// 10,000 bare coroutines of three kinds in a vector resumed in a loop, each
// doing the same work as above and suspending, against 10,000 objects of
// three types with a virtual step in a vector. Both are allocated one after
// another from the global heap, and each loop is a function of its own so an
// instruction count (callgrind) can pick it out.

struct BareTask {
    struct promise_type {
        BareTask get_return_object() noexcept {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_always final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

template <int Kind>
BareTask BareEveryFrame() {
    Work<Kind> work;
    for (;;) {
        work.Do();
        co_await std::suspend_always{};
    }
}

[[gnu::noinline]] void ResumeAll(const std::vector<std::coroutine_handle<>>& handles) {
    for (std::coroutine_handle<> h : handles)
        h.resume();
}

void BM_BareCoroutineResumes(benchmark::State& state) {
    std::vector<std::coroutine_handle<>> handles;
    handles.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        WithKind(i, [&]<int K>() { handles.push_back(BareEveryFrame<K>().handle); });
    ResumeAll(handles); // runs each to its first suspension
    for (auto _ : state)
        ResumeAll(handles);
    for (std::coroutine_handle<> h : handles)
        h.destroy();
}
BENCHMARK(BM_BareCoroutineResumes)->Unit(benchmark::kMicrosecond);

struct BareStep {
    virtual ~BareStep() = default;
    virtual void Step() = 0;
};
template <int Kind>
struct BareStepOf : BareStep {
    Work<Kind> work;
    void Step() override { work.Do(); }
};

[[gnu::noinline]] void StepAll(const std::vector<std::unique_ptr<BareStep>>& steps) {
    for (const auto& s : steps)
        s->Step();
}

void BM_BareVirtualSteps(benchmark::State& state) {
    std::vector<std::unique_ptr<BareStep>> steps;
    steps.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        WithKind(i, [&]<int K>() { steps.push_back(std::make_unique<BareStepOf<K>>()); });
    StepAll(steps);
    for (auto _ : state)
        StepAll(steps);
}
BENCHMARK(BM_BareVirtualSteps)->Unit(benchmark::kMicrosecond);

void BM_FrameWithTimedRoutines(benchmark::State& state) {
    World world;
    Populate(world, "T", [](SceneObject& o, int i) {
        auto& h = o.AddComponent<RoutineHost>();
        WithKind(i, [&]<int K>() { h.StartRoutine(Timed<K>()); });
    });
    // Past the first physics step too (the second frame at 60 per second),
    // which takes the components without a physics step off its list.
    StepFrames(world, 3, 1.0f / 60.0f);
    for (auto _ : state)
        TimedFrame(world);
}
BENCHMARK(BM_FrameWithTimedRoutines)->Unit(benchmark::kMicrosecond);

void BM_FrameWithIdleComponents(benchmark::State& state) {
    World world;
    for (int i = 0; i < kCount; ++i)
        world.CreateObject("I").AddComponent<Idle>();
    // Past the first physics step too (the second frame at 60 per second),
    // which takes the components without a physics step off its list.
    StepFrames(world, 3, 1.0f / 60.0f);
    for (auto _ : state)
        TimedFrame(world);
}
BENCHMARK(BM_FrameWithIdleComponents)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Pairs in turns: each iteration runs kTurnFrames frames of one side, then
// of the other, each turn timed on the wall clock, so both sides see the
// same load from the rest of the machine. Figures: each side's median frame
// (microseconds) and the median of the iterations' ratios (first / second).

constexpr int kTurnFrames = 20;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Wall seconds per call of `frame`, over `n` calls after one untimed call
// that brings its state back into the caches.
template <class Frame>
double Turn(Frame frame, int n) {
    frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        frame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

template <class A, class B>
void InTurns(benchmark::State& state, const char* first, const char* second, A a, B b) {
    std::vector<double> as, bs, ratios;
    for (auto _ : state) {
        const double ta = Turn(a, kTurnFrames);
        const double tb = Turn(b, kTurnFrames);
        as.push_back(ta * 1e6);
        bs.push_back(tb * 1e6);
        ratios.push_back(ta / tb);
    }
    state.counters[std::string(first) + "_us"] = Median(as);
    state.counters[std::string(second) + "_us"] = Median(bs);
    state.counters["ratio"] = Median(ratios);
}

// Routines that wait 1/120 s (due every frame) against routines that wait
// for the next frame, 10,000 of each. Goal: at most 3 times.
void BM_TimedAgainstNextFrameRoutines(benchmark::State& state) {
    World timed, next;
    Populate(timed, "T", [](SceneObject& o, int i) {
        auto& h = o.AddComponent<RoutineHost>();
        WithKind(i, [&]<int K>() { h.StartRoutine(Timed<K>()); });
    });
    Populate(next, "R", [](SceneObject& o, int i) {
        auto& h = o.AddComponent<RoutineHost>();
        WithKind(i, [&]<int K>() { h.StartRoutine(EveryFrame<K>()); });
    });
    StepFrames(timed, 3, 1.0f / 60.0f);
    StepFrames(next, 3, 1.0f / 60.0f);
    InTurns(
        state, "timed", "next_frame", [&] { TimedFrame(timed); }, [&] { TimedFrame(next); });
}
BENCHMARK(BM_TimedAgainstNextFrameRoutines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Routines resuming every frame against components of three types with a
// virtual per-frame step doing the same work, 10,000 of each.
void BM_RoutinesAgainstVirtualSteps(benchmark::State& state) {
    World routines, steps;
    Populate(routines, "R", [](SceneObject& o, int i) {
        auto& h = o.AddComponent<RoutineHost>();
        WithKind(i, [&]<int K>() { h.StartRoutine(EveryFrame<K>()); });
    });
    Populate(steps, "V",
             [](SceneObject& o, int i) { WithKind(i, [&]<int K>() { o.AddComponent<Step<K>>(); }); });
    StepFrames(routines, 3, 1.0f / 60.0f);
    StepFrames(steps, 3, 1.0f / 60.0f);
    InTurns(
        state, "routines", "steps", [&] { TimedFrame(routines); }, [&] { TimedFrame(steps); });
}
BENCHMARK(BM_RoutinesAgainstVirtualSteps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor of the pair above, no engine: bare coroutines against bare virtual steps.
void BM_BareResumesAgainstVirtualCalls(benchmark::State& state) {
    std::vector<std::coroutine_handle<>> handles;
    std::vector<std::unique_ptr<BareStep>> bare;
    handles.reserve(kCount);
    bare.reserve(kCount);
    for (int i = 0; i < kCount; ++i)
        WithKind(i, [&]<int K>() {
            handles.push_back(BareEveryFrame<K>().handle);
            bare.push_back(std::make_unique<BareStepOf<K>>());
        });
    ResumeAll(handles);
    InTurns(
        state, "resumes", "calls", [&] { ResumeAll(handles); }, [&] { StepAll(bare); });
    for (std::coroutine_handle<> h : handles)
        h.destroy();
}
BENCHMARK(BM_BareResumesAgainstVirtualCalls)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class Link : public Component {
    GIANTS_COMPONENT(Link)
public:
    Ref<Link> next;
    ObjectRef root;
    float tuning = 1.0f;
};

void BM_CopyTemplateOf100Objects(benchmark::State& state) {
    World world;
    SceneObject& tpl = world.CreateTemplate("Level");
    Link* previous = &tpl.AddComponent<Link>();
    for (int i = 1; i < 100; ++i) {
        SceneObject& o =
            world.CreateObject("Part" + std::to_string(i), i % 10 == 1 ? &tpl : tpl.Child((i - 1) / 10));
        Link& l = o.AddComponent<Link>();
        previous->next = &l;
        l.root = tpl;
        previous = &l;
    }
    for (auto _ : state) {
        SceneObject& copy = world.Instantiate(tpl);
        benchmark::DoNotOptimize(&copy);
        state.PauseTiming();
        world.Destroy(copy);
        world.Frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyTemplateOf100Objects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
