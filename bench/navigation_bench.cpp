// Per-frame cost of the navigation update with 10, 100 and 1,000 agents on
// one mesh. The map grows with the agent count (the same ground area and
// obstacle density per agent), so the cost per agent should stay flat.
// Agents walk to random points 15-40 m away and get a new one on arrival.
//
// Figures to read: "per_agent" (seconds per agent per frame) and the frame
// time itself; the goals are 100 agents within 1 ms a frame, and the cost per
// agent at 1,000 within 1.25 times that at 100.

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace platform;

namespace {

constexpr float kAreaPerAgent = 100.0f;   // square metres of ground per agent
constexpr float kObstacleSpacing = 12.0f; // one 3 x 3 m building per 12 x 12 m block
constexpr float kDt = 1.0f / 60.0f;

struct Crowd {
    std::unique_ptr<World> world;
    std::vector<NavMeshAgent*> agents;
    std::mt19937 rng{1234};
    float half = 0.0f;
    double buildMs = 0.0;

    Vec3 RandomPointNear(const Vec3& from) {
        NavMeshSystem& nav = *world->GetSystem<NavMeshSystem>();
        std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), dist(15.0f, 40.0f);
        for (int tries = 0; tries < 50; ++tries) {
            const float a = angle(rng), d = dist(rng);
            Vec3 p = from + Vec3(std::cos(a) * d, 0.0f, std::sin(a) * d);
            // Trips stay local at every map size: a point beyond the edge is pulled back in.
            p.x = std::clamp(p.x, -half + 1.0f, half - 1.0f);
            p.z = std::clamp(p.z, -half + 1.0f, half - 1.0f);
            Vec3 hit;
            if (nav.SamplePosition(p, {1.0f, 2.0f, 1.0f}, &hit)) return hit;
        }
        return from;
    }

    explicit Crowd(int count) {
        Log::ClearSinks(); // off-mesh placements would only slow the run down with output
        world = std::make_unique<World>();
        NavMeshSystem& nav = world->GetOrAddSystem<NavMeshSystem>();
        const float side = std::sqrt(kAreaPerAgent * static_cast<float>(count));
        half = side * 0.5f;
        SceneObject& ground = world->CreateObject("Ground");
        ground.SetPosition({0, -0.5f, 0});
        ground.AddComponent<NavGeometry>(NavGeometryKind::Walkable, Vec3(side, 1.0f, side));
        const int blocks = static_cast<int>(side / kObstacleSpacing);
        for (int i = 0; i < blocks; ++i)
            for (int j = 0; j < blocks; ++j) {
                SceneObject& b = world->CreateObject("Building");
                b.SetPosition({-half + (static_cast<float>(i) + 0.5f) * kObstacleSpacing, 2.0f,
                               -half + (static_cast<float>(j) + 0.5f) * kObstacleSpacing});
                b.AddComponent<NavGeometry>(NavGeometryKind::Obstacle, Vec3(3, 4, 3));
            }
        nav.Build(*world);
        buildMs = nav.LastBuild().milliseconds;
        std::uniform_real_distribution<float> any(-half + 1.0f, half - 1.0f);
        for (int i = 0; i < count; ++i) {
            Vec3 at;
            do {
                at = Vec3(any(rng), 0.0f, any(rng));
            } while (!nav.SamplePosition(at, {1.0f, 2.0f, 1.0f}, &at));
            SceneObject& o = world->CreateObject("Agent");
            o.SetPosition(at);
            auto& agent = o.AddComponent<NavMeshAgent>();
            agent.SetSpeed(3.5f);
            agents.push_back(&agent);
        }
        world->Frame(kDt); // places them
        for (NavMeshAgent* a : agents) a->SetDestination(RandomPointNear(a->Object().Position()));
        // Let the first paths come in before measuring.
        for (int i = 0; i < 120; ++i) Frame();
    }

    void Frame() {
        world->Frame(kDt);
        for (NavMeshAgent* a : agents)
            if (!a->HasPath() && !a->PathPending()) a->SetDestination(RandomPointNear(a->Object().Position()));
    }
};

void BM_NavigationFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count);
    for (auto _ : state) crowd.Frame();
    state.counters["agents"] = count;
    state.counters["per_agent"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["mesh_build_ms"] = crowd.buildMs;
    int placed = 0;
    for (NavMeshAgent* a : crowd.agents) placed += a->IsOnNavMesh() ? 1 : 0;
    state.counters["placed"] = placed;
}
BENCHMARK(BM_NavigationFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
