// Frames of a level with 10, 100 and 1,000 giants (the giant template of the
// game's content) walking and striking. The map grows with the count: a row
// of identical 80 x 40 m blocks, each with two buildings 60 m apart and ten
// giants that strike one of them and, about every 10 s, are sent to the
// other one (the benchmark hands each giant the other building and sets it
// idle, which its routine turns into a walk at its next pass). Every giant
// thus sees the same crowding and trip length at every size.
//
// Figures to read: the frame time and "per_giant" (seconds per giant per
// frame, per wall second), and "walking" / "striking" (how many are doing
// which at the end). BM_GiantsScaling runs the 100- and 1,000-giant battles
// in turns for the cost per giant at each size. BM_GiantsRetargetAll times
// one frame in which every giant is sent to a new building at once (the
// routine's choose-and-walk step for all of them in one frame) against the
// steady frames of the same run: "ratio".
// Goals: 100 giants within 1 ms a frame; the cost per giant at 1,000 within
// 1.25 times that at 100 (in turns); the all-at-once frame within 3 times
// the steady frame.

#include "game/combat/Build.h"
#include "game/combat/GameManager.h"
#include "game/combat/Giants.h"
#include "game/combat/LevelItem.h"
#include "game/content/ContentRegistry.h"
#include "game/progress/GameData.h"
#include "game/scene/GameContent.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/navigation/NavGeometry.h"
#include "platform/navigation/NavMeshSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace giants;

using namespace platform;

namespace {

constexpr float kBlockX = 80.0f;
constexpr float kBlockZ = 40.0f;
constexpr int kGiantsPerBlock = 10;
constexpr float kDt = 1.0f / 60.0f;
constexpr double kRetargetSeconds = 10.0;

struct Battle {
    std::unique_ptr<World> world;
    std::vector<Giants*> giants;
    std::vector<std::pair<Build*, Build*>> blocks;
    std::vector<int> home; // each giant's block
    size_t nextRetarget = 0;
    double retargetDebt = 0.0;

    explicit Battle(int count) {
        Log::ClearSinks();
        Random::Seed(7);
        RegisterGameContent();
        world = std::make_unique<World>();
        SceneObject& scene = world->CreateTemplate("Scene");
        auto& manager = scene.AddComponent<GameManager>();
        auto& data = scene.AddComponent<GameData>();
        auto& level = scene.AddComponent<LevelItem>();
        GameManager::instance = Ref<GameManager>(manager);
        GameData::data = Ref<GameData>(data);
        manager.levelItem = Ref<LevelItem>(level);
        manager.GameIsPlay = true;

        const int nBlocks = (count + kGiantsPerBlock - 1) / kGiantsPerBlock;
        SceneObject& ground = world->CreateObject("Ground");
        ground.SetPosition({nBlocks * kBlockX * 0.5f, -0.5f, kBlockZ * 0.5f});
        ground.AddComponent<NavGeometry>(NavGeometryKind::Walkable, Vec3(nBlocks * kBlockX, 1.0f, kBlockZ));
        SceneObject* house = ContentTemplate(*world, "building_house");
        SceneObject* giant = ContentTemplate(*world, "giant");
        for (int b = 0; b < nBlocks; ++b) {
            const float x0 = static_cast<float>(b) * kBlockX;
            Build* pair[2];
            for (int k = 0; k < 2; ++k) {
                SceneObject& h = world->Instantiate(
                    *house, Vec3(x0 + 10.0f + 60.0f * k, 0.0f, kBlockZ * 0.5f), IdentityQuat());
                pair[k] = h.GetComponent<Build>();
                pair[k]->maxHealth = 1e9f; // they stand for the whole run
                level.builds.emplace_back(pair[k]);
            }
            blocks.emplace_back(pair[0], pair[1]);
        }
        world->GetOrAddSystem<NavMeshSystem>().Build(*world);
        for (int i = 0; i < count; ++i) {
            const int b = i / kGiantsPerBlock;
            const float x0 = static_cast<float>(b) * kBlockX;
            const int slot = i % kGiantsPerBlock;
            SceneObject& o = world->Instantiate(
                *giant,
                Vec3(x0 + 20.0f + 4.0f * static_cast<float>(slot % 5), 0.0f, 8.0f + 6.0f * (slot / 5)),
                IdentityQuat());
            Giants* g = o.GetComponent<Giants>();
            g->targetBuild = Ref<Build>(slot % 2 ? blocks[b].second : blocks[b].first);
            level.giants.emplace_back(g);
            giants.push_back(g);
            home.push_back(b);
        }
        for (int i = 0; i < 60 * 20; ++i)
            Frame(); // walking and striking have settled into their mix
    }

    ~Battle() {
        GameManager::instance.Reset();
        GameData::data.Reset();
    }

    /// Sends giant i to the other building of its block (what its routine's choice does, one pass later).
    void Retarget(size_t i) {
        Giants* g = giants[i];
        if (g->gState != GiantsState::Attack && g->gState != GiantsState::Move) return;
        const auto& pair = blocks[static_cast<size_t>(home[i])];
        g->targetBuild = Ref<Build>(g->targetBuild.Get() == pair.first ? pair.second : pair.first);
        g->gState = GiantsState::Idle;
    }

    void Frame() {
        retargetDebt += static_cast<double>(giants.size()) * kDt / kRetargetSeconds;
        for (; retargetDebt >= 1.0; retargetDebt -= 1.0) {
            Retarget(nextRetarget);
            nextRetarget = (nextRetarget + 1) % giants.size();
        }
        world->Frame(kDt);
    }

    /// Every giant chooses a new building and walks to it, in this frame.
    void RetargetAllNow() {
        for (size_t i = 0; i < giants.size(); ++i) {
            Giants* g = giants[i];
            const auto& pair = blocks[static_cast<size_t>(home[i])];
            Build* next = g->targetBuild.Get() == pair.first ? pair.second : pair.first;
            g->targetBuild = Ref<Build>(next);
            NavMeshAgent* agent = g->agent.Get();
            agent->SetEnabled(true);
            agent->SetDestination(next->Object().Position());
            agent->SetSpeed(g->speed);
            g->ani->SetTrigger("Move");
            g->gState = GiantsState::Move;
        }
        world->Frame(kDt);
    }

    void Count(benchmark::State& state) const {
        int walking = 0, striking = 0;
        for (const Giants* g : giants) {
            walking += g->gState == GiantsState::Move ? 1 : 0;
            striking += g->gState == GiantsState::Attack ? 1 : 0;
        }
        state.counters["walking"] = walking;
        state.counters["striking"] = striking;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_GiantsFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Battle battle(count);
    for (auto _ : state)
        battle.Frame();
    state.counters["giants"] = count;
    state.counters["per_giant"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    battle.Count(state);
}
BENCHMARK(BM_GiantsFrame)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3.0);

// Seconds per giant per frame over `frames` frames of `battle`, after one
// untimed frame that brings its state back into the caches.
double TimedTurn(Battle& battle, int frames) {
    battle.Frame();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        battle.Frame();
    return Seconds(start) / frames / static_cast<double>(battle.giants.size());
}

// The 100-giant and the 1,000-giant battle in turns (100 frames of one, then
// 10 of the other, about the same time each), so both see the same load from
// other programs: the medians over the turns of each one's cost per giant
// ("per_giant_100", "per_giant_1000", microseconds) and of their "ratio".
// Goal: at most 1.25.
void BM_GiantsScaling(benchmark::State& state) {
    Battle small(100), large(1000);
    std::vector<double> perSmall, perLarge, ratios;
    for (auto _ : state) {
        const double s = TimedTurn(small, 100);
        const double l = TimedTurn(large, 10);
        perSmall.push_back(s);
        perLarge.push_back(l);
        ratios.push_back(l / s);
    }
    state.counters["per_giant_100"] = Median(perSmall) * 1e6;
    state.counters["per_giant_1000"] = Median(perLarge) * 1e6;
    state.counters["ratio"] = Median(ratios);
}
BENCHMARK(BM_GiantsScaling)->Iterations(60)->Unit(benchmark::kMillisecond);

// Every giant re-planning at once against the steady frame of the same run.
// Each iteration times 120 ordinary frames of the settled battle (the
// steady frames), then the frame in which every giant chooses the other
// building and sets out for it, then lets the battle settle again for 20 s
// of game time (untimed) before the next iteration, so the steady frames
// never come from the rush that follows an all-at-once frame. Figures: the
// median steady frame ("steady_frame_us"), the median all-at-once frame
// ("all_at_once_us"), the median over the iterations of all-at-once / that
// iteration's median steady frame ("ratio"), and the share of giants walking
// during the steady frames (lowest and highest of the iterations: the mix
// the steady frames were measured in). Goal: at most 3.
void BM_GiantsRetargetAll(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Battle battle(count);
    std::vector<double> steadyAll, spikes, ratios;
    double walkingLow = 1.0, walkingHigh = 0.0;
    for (auto _ : state) {
        std::vector<double> steady;
        double walking = 0.0;
        for (int i = 0; i < 120; ++i) {
            const auto t = std::chrono::steady_clock::now();
            battle.Frame();
            steady.push_back(Seconds(t));
            for (const Giants* g : battle.giants)
                walking += g->gState == GiantsState::Move ? 1.0 : 0.0;
        }
        walking /= 120.0 * static_cast<double>(battle.giants.size());
        walkingLow = std::min(walkingLow, walking);
        walkingHigh = std::max(walkingHigh, walking);
        const auto t = std::chrono::steady_clock::now();
        battle.RetargetAllNow();
        const double spike = Seconds(t);
        spikes.push_back(spike);
        ratios.push_back(spike / Median(steady));
        steadyAll.insert(steadyAll.end(), steady.begin(), steady.end());
        state.SetIterationTime(spike);
        for (int i = 0; i < 60 * 20; ++i)
            battle.Frame();
    }
    state.counters["giants"] = count;
    state.counters["steady_frame_us"] = Median(steadyAll) * 1e6;
    state.counters["all_at_once_us"] = Median(spikes) * 1e6;
    state.counters["ratio"] = Median(ratios);
    state.counters["walking_low"] = walkingLow;
    state.counters["walking_high"] = walkingHigh;
}
BENCHMARK(BM_GiantsRetargetAll)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(8);

} // namespace

BENCHMARK_MAIN();
