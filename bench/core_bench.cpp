// Engine core: what a frame costs with many routines and components, and
// what copying a template costs.

#include "platform/core/Log.h"
#include "platform/core/World.h"

#include <benchmark/benchmark.h>

using namespace platform;

namespace {

constexpr int kCount = 10000;

// The work both styles do each frame: a little arithmetic on the owner's state.
struct Work {
    float value = 0.0f;
    void Do() { value = value * 0.99f + 1.0f; }
};

class RoutineHost : public Component {
    GIANTS_COMPONENT(RoutineHost)
};

// A routine keeps its state in its own frame, as a component keeps it in its fields.
Routine EveryFrame() {
    Work work;
    for (;;) {
        work.Do();
        benchmark::DoNotOptimize(work.value);
        co_await NextFrame{};
    }
}

Routine Timed() {
    Work work;
    for (;;) {
        work.Do();
        benchmark::DoNotOptimize(work.value);
        co_await WaitSeconds{1.0 / 120.0}; // due every frame at 60 frames per second
    }
}

// Components of mixed types with a virtual per-frame step doing the same work.
class StepA : public Component {
    GIANTS_COMPONENT(StepA)
public:
    Work work;
    void OnFrame() override {
        work.Do();
        benchmark::DoNotOptimize(work.value);
    }
};
class StepB : public Component {
    GIANTS_COMPONENT(StepB)
public:
    Work work;
    int extra = 0;
    void OnFrame() override {
        work.Do();
        benchmark::DoNotOptimize(work.value);
        ++extra;
    }
};
class StepC : public Component {
    GIANTS_COMPONENT(StepC)
public:
    Work work;
    void OnFrame() override {
        work.Do();
        benchmark::DoNotOptimize(work.value);
    }
};

class Idle : public Component {
    GIANTS_COMPONENT(Idle)
};

void BM_FrameWithRoutinesEveryFrame(benchmark::State& state) {
    World world;
    for (int i = 0; i < kCount; ++i) {
        auto& h = world.CreateObject("R").AddComponent<RoutineHost>();
        h.StartRoutine(EveryFrame());
    }
    world.Frame(1.0f / 60.0f);
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
    state.counters["per_frame_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithRoutinesEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_FrameWithVirtualSteps(benchmark::State& state) {
    World world;
    for (int i = 0; i < kCount; ++i) {
        SceneObject& o = world.CreateObject("V");
        switch (i % 3) {
        case 0:
            o.AddComponent<StepA>();
            break;
        case 1:
            o.AddComponent<StepB>();
            break;
        default:
            o.AddComponent<StepC>();
            break;
        }
    }
    world.Frame(1.0f / 60.0f);
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWithVirtualSteps)->Unit(benchmark::kMicrosecond);

void BM_FrameWithTimedRoutines(benchmark::State& state) {
    World world;
    for (int i = 0; i < kCount; ++i) {
        auto& h = world.CreateObject("T").AddComponent<RoutineHost>();
        h.StartRoutine(Timed());
    }
    world.Frame(1.0f / 60.0f);
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWithTimedRoutines)->Unit(benchmark::kMicrosecond);

void BM_FrameWithIdleComponents(benchmark::State& state) {
    World world;
    for (int i = 0; i < kCount; ++i)
        world.CreateObject("I").AddComponent<Idle>();
    world.Frame(1.0f / 60.0f);
    for (auto _ : state)
        world.Frame(1.0f / 60.0f);
}
BENCHMARK(BM_FrameWithIdleComponents)->Unit(benchmark::kMicrosecond);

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
