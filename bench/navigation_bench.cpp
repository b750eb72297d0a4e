// Per-frame cost of the navigation update with 10, 100 and 1,000 agents on
// one mesh. The map grows with the agent count: it is a grid of identical
// 32 x 32 m blocks, each with four buildings and ten agents that walk between
// random points of their own block and get a new one on arrival. Every agent
// thus sees the same crowding and the same trip lengths at every size, and
// the cost per agent should stay flat.
//
// Figures to read: the frame time and "per_agent" (seconds per agent per
// frame). Goals: 100 agents within 1 ms a frame, and the cost per agent at
// 1,000 within 1.25 times that at 100.

#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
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
        buildMs = nav.LastBuild().milliseconds;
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
BENCHMARK(BM_NavigationFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
