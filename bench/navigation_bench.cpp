// Per-frame cost of the navigation update with 10, 100 and 1,000 agents on
// one mesh. The map grows with the agent count: it is a grid of identical
// 32 x 32 m blocks, each with four buildings and ten agents that walk between
// random points of their own block and get a new one on arrival. Every agent
// thus sees the same crowding and the same trip lengths at every size, and
// the cost per agent should stay flat.
//
// Figures to read: the frame time and "per_agent" (seconds per agent per
// frame); "mesh_build_ms" is the map's first (fresh) mesh build. Goals: 100
// agents within 1 ms a frame, and the cost per agent at 1,000 within 1.25
// times that at 100.
//
// BM_NavigationScaling measures that ratio on a shared machine: the 100-agent
// and the 1,000-agent map run in turns (100 frames of one, then 10 of the
// other, about 15 and 20 ms), so both see the same load from other programs;
// it reports the median over the turns of each one's cost per agent
// ("per_agent_100", "per_agent_1000", microseconds) and of their "ratio".
// Run one after the other, the two sizes of BM_NavigationFrame can differ by
// a third when something else starts in between.
//
// BM_NavigationGathering is the dense case: 10, 20 or 50 agents standing 2 m
// apart all walk to one point and press together there (each gathering lasts
// 20 s of game time, then they are warped back and sent again). Besides the
// frame time it reports "worst_overlap", the deepest overlap of two agents
// seen at the end of a gathering, in radii (0: none touch).

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace platform;

namespace {

constexpr float kBlock = 32.0f;     // block edge, metres
constexpr int kAgentsPerBlock = 10; // about 100 m2 of ground per agent
constexpr float kMargin = 2.0f;     // trips keep this far inside their block
constexpr float kDt = 1.0f / 60.0f;

struct Crowd {
    std::unique_ptr<World> world;
    std::vector<NavMeshAgent*> agents;
    std::vector<Vec2> homes; // each agent's block corner (x, z)
    std::mt19937 rng{1234};
    double buildMs = 0.0;

    Vec3 RandomPointIn(const Vec2& corner) {
        NavMeshSystem& nav = *world->GetSystem<NavMeshSystem>();
        std::uniform_real_distribution<float> in(kMargin, kBlock - kMargin);
        for (;;) {
            Vec3 hit;
            if (nav.SamplePosition({corner.x + in(rng), 0.0f, corner.y + in(rng)}, {0.5f, 2.0f, 0.5f}, &hit))
                return hit;
        }
    }

    explicit Crowd(int count) {
        Log::ClearSinks();
        world = std::make_unique<World>();
        NavMeshSystem& nav = world->GetOrAddSystem<NavMeshSystem>();
        const int blocks = (count + kAgentsPerBlock - 1) / kAgentsPerBlock;
        const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(blocks))));
        const int rows = (blocks + cols - 1) / cols;
        SceneObject& ground = world->CreateObject("Ground");
        ground.SetPosition({cols * kBlock * 0.5f, -0.5f, rows * kBlock * 0.5f});
        ground.AddComponent<NavGeometry>(NavGeometryKind::Walkable, Vec3(cols * kBlock, 1.0f, rows * kBlock));
        for (int b = 0; b < cols * rows; ++b) {
            const Vec2 corner(static_cast<float>(b % cols) * kBlock, static_cast<float>(b / cols) * kBlock);
            for (Vec2 at : {Vec2(8, 8), Vec2(24, 8), Vec2(8, 24), Vec2(24, 24)}) {
                SceneObject& house = world->CreateObject("Building");
                house.SetPosition({corner.x + at.x, 2.0f, corner.y + at.y});
                house.AddComponent<NavGeometry>(NavGeometryKind::Obstacle, Vec3(4, 4, 4));
            }
        }
        nav.Build(*world);
        // The benchmark runs its set-up more than once, and a second build of
        // the same map reuses the first: the figure is the first, fresh one.
        static std::map<int, double> freshBuildMs;
        if (!nav.LastBuild().reused) freshBuildMs[count] = nav.LastBuild().milliseconds;
        buildMs = freshBuildMs[count];
        for (int i = 0; i < count; ++i) {
            const int b = i / kAgentsPerBlock;
            homes.emplace_back(static_cast<float>(b % cols) * kBlock, static_cast<float>(b / cols) * kBlock);
            SceneObject& o = world->CreateObject("Agent");
            o.SetPosition(RandomPointIn(homes.back()));
            auto& agent = o.AddComponent<NavMeshAgent>();
            agent.SetSpeed(3.5f);
            agents.push_back(&agent);
        }
        world->Frame(kDt); // places them
        for (size_t i = 0; i < agents.size(); ++i)
            agents[i]->SetDestination(RandomPointIn(homes[i]));
        for (int i = 0; i < 120; ++i)
            Frame(); // the first paths come in before measuring
    }

    void Frame() {
        world->Frame(kDt);
        for (size_t i = 0; i < agents.size(); ++i)
            if (!agents[i]->HasPath() && !agents[i]->PathPending())
                agents[i]->SetDestination(RandomPointIn(homes[i]));
    }
};

void BM_NavigationFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count);
    for (auto _ : state)
        crowd.Frame();
    state.counters["agents"] = count;
    state.counters["per_agent"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    state.counters["mesh_build_ms"] = crowd.buildMs;
    int placed = 0;
    for (NavMeshAgent* a : crowd.agents)
        placed += a->IsOnNavMesh() ? 1 : 0;
    state.counters["placed"] = placed;
}
BENCHMARK(BM_NavigationFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

// Median of `v` (taken by value: it is sorted).
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Seconds per agent per frame over `frames` frames of `crowd`, after one
// untimed frame that brings its state back into the caches.
double TimedTurn(Crowd& crowd, int frames) {
    crowd.Frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        crowd.Frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds / frames / static_cast<double>(crowd.agents.size());
}

void BM_NavigationScaling(benchmark::State& state) {
    Crowd small(100), large(1000);
    std::vector<double> perSmall, perLarge, ratios;
    for (auto _ : state) {
        const double s = TimedTurn(small, 100);
        const double l = TimedTurn(large, 10);
        perSmall.push_back(s);
        perLarge.push_back(l);
        ratios.push_back(l / s);
    }
    state.counters["per_agent_100"] = Median(perSmall) * 1e6;
    state.counters["per_agent_1000"] = Median(perLarge) * 1e6;
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_NavigationScaling)->Iterations(100)->Unit(benchmark::kMillisecond);

struct Gathering {
    static constexpr float kRadius = 0.5f;
    static constexpr int kFramesPerGathering = static_cast<int>(20.0f / kDt);
    std::unique_ptr<World> world;
    std::vector<NavMeshAgent*> agents;
    std::vector<Vec3> starts;
    const Vec3 goal{12.0f, 0.0f, 0.0f};
    int frame = 0;

    explicit Gathering(int count) {
        Log::ClearSinks();
        world = std::make_unique<World>();
        NavMeshSystem& nav = world->GetOrAddSystem<NavMeshSystem>();
        SceneObject& ground = world->CreateObject("Ground");
        ground.SetPosition({0.0f, -0.5f, 0.0f});
        ground.AddComponent<NavGeometry>(NavGeometryKind::Walkable, Vec3(60.0f, 1.0f, 60.0f));
        nav.Build(*world);
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
        for (int i = 0; i < count; ++i) {
            starts.emplace_back(-10.0f + 2.0f * static_cast<float>(i % side), 0.0f,
                                -5.0f + 2.0f * static_cast<float>(i / side));
            SceneObject& o = world->CreateObject("Agent");
            o.SetPosition(starts.back());
            auto& agent = o.AddComponent<NavMeshAgent>();
            agent.SetSpeed(3.5f);
            agent.acceleration = 8.0f;
            agent.radius = kRadius;
            agents.push_back(&agent);
        }
        world->Frame(kDt); // places them
        Send();
    }

    void Send() {
        for (NavMeshAgent* a : agents)
            a->SetDestination(goal);
        frame = 0;
    }

    void Restart() {
        for (size_t i = 0; i < agents.size(); ++i)
            agents[i]->Warp(starts[i]);
        Send();
    }

    float WorstOverlap() const {
        float worst = 0.0f;
        for (size_t i = 0; i < agents.size(); ++i)
            for (size_t j = i + 1; j < agents.size(); ++j) {
                const Vec3 a = agents[i]->Object().Position(), b = agents[j]->Object().Position();
                const float d = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
                worst = std::max(worst, (2.0f * kRadius - d) / kRadius);
            }
        return worst;
    }
};

void BM_NavigationGathering(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Gathering g(count);
    float worst = 0.0f;
    for (auto _ : state) {
        g.world->Frame(kDt);
        if (++g.frame == Gathering::kFramesPerGathering) {
            state.PauseTiming();
            worst = std::max(worst, g.WorstOverlap());
            g.Restart();
            state.ResumeTiming();
        }
    }
    state.counters["agents"] = count;
    state.counters["per_agent"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    state.counters["worst_overlap"] = std::max(worst, g.WorstOverlap());
}
BENCHMARK(BM_NavigationGathering)
    ->Arg(10)
    ->Arg(20)
    ->Arg(50)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
