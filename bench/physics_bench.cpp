// Ray casts through the engine against the physics library's own ray test on
// the same world, side by side, for 100, 1,000 and 10,000 colliders; and the
// engine's casts in a world that went through 10,000 create-and-destroy
// cycles of colliders against a freshly built one.
//
// Two sets of rays: spread (random origins and directions; at 100 colliders
// about 1% hit) and aimed (each from 20-60 m off a collider's centre toward
// it, as the game's shots are; nearly all hit and fill their hit record).
//
// Goals: Engine/N within 1.1 × Native/N; EngineAfterChurn/N within 1.2 ×
// Engine/N. An engine cast first makes sure the solids match the scene (one
// comparison of the world's change count while nothing moved; a few
// nanoseconds per collider after a move by code), tests layers against a
// copy kept on each collision object, and normalises the direction only
// when it is not a unit vector already.

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace platform;

namespace {

constexpr float kHalfWidth = 150.0f; // colliders lie in a 300 × 30 × 300 block
constexpr int kRays = 1024;
constexpr float kRayLength = 500.0f;
constexpr int kAimMask = 2560; // layers 9 and 11: every collider below is on one of them

Vec3 RandomPoint(std::mt19937& rng) {
    std::uniform_real_distribution<float> xz(-kHalfWidth, kHalfWidth), y(0.0f, 30.0f);
    return {xz(rng), y(rng), xz(rng)};
}

void AddCollider(World& world, std::mt19937& rng, int i) {
    SceneObject& o = world.CreateObject("C");
    o.SetPosition(RandomPoint(rng));
    o.SetLayer(i % 2 ? 9 : 11);
    if (i % 3 == 0) {
        o.AddComponent<SphereCollider>().radius = 1.0f;
    } else {
        std::uniform_real_distribution<float> size(0.5f, 4.0f);
        o.AddComponent<BoxCollider>().size = {size(rng), size(rng), size(rng)};
    }
}

struct Scene {
    std::unique_ptr<World> world;
    std::vector<Ray> rays;  // spread: random origins and directions (few hit among 100 colliders)
    std::vector<Ray> aimed; // each aimed at a collider from 20-60 m away: nearly all hit something
};

/// A world of `count` colliders, after `churnCycles` colliders were created and destroyed in it.
Scene& SceneFor(int count, int churnCycles) {
    static std::map<std::pair<int, int>, Scene> scenes;
    Scene& s = scenes[{count, churnCycles}];
    if (s.world) return s;
    s.world = std::make_unique<World>();
    World& w = *s.world;
    // The kept colliders come from their own generator, so every world of
    // one size holds the same colliders whatever its history.
    std::mt19937 rng(7), churnRng(13);
    PhysicsSystem& physics = PhysicsSystem::Of(w);
    // Churn first with part of the world present, so the final world's
    // colliders are mixed with the freed places.
    for (int i = 0; i < count / 2; ++i)
        AddCollider(w, rng, i);
    constexpr int kBatch = 100;
    for (int done = 0; done < churnCycles; done += kBatch) {
        std::vector<SceneObject*> batch;
        for (int i = 0; i < kBatch; ++i) {
            AddCollider(w, churnRng, i);
            batch.push_back(w.Objects().back());
        }
        w.Frame(0.02f);
        for (SceneObject* o : batch)
            w.Destroy(*o);
        w.Frame(0.02f);
    }
    for (int i = count / 2; i < count; ++i)
        AddCollider(w, rng, i);
    // A few steps, as a running game has between its last change and a shot.
    for (int i = 0; i < 5; ++i)
        w.Frame(0.02f);
    physics.SyncTransforms();
    std::mt19937 rayRng(99);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int i = 0; i < kRays; ++i) {
        Vec3 dir(unit(rayRng), unit(rayRng) * 0.2f, unit(rayRng));
        s.rays.push_back(Ray{RandomPoint(rayRng), Normalized(dir)});
    }
    // Aimed rays, as the game's shots are: from a point 20-60 m off a
    // collider's centre, toward it.
    std::vector<Vec3> centres;
    for (SceneObject* o : w.Objects())
        centres.push_back(o->Position());
    std::uniform_int_distribution<size_t> pick(0, centres.size() - 1);
    std::uniform_real_distribution<float> away(20.0f, 60.0f);
    for (int i = 0; i < kRays; ++i) {
        const Vec3 target = centres[pick(rayRng)];
        const Vec3 dir = Normalized(Vec3(unit(rayRng), unit(rayRng) * 0.2f, unit(rayRng)));
        s.aimed.push_back(Ray{target - dir * away(rayRng), dir});
    }
    return s;
}

void Engine(benchmark::State& state, int churn) {
    Scene& s = SceneFor(static_cast<int>(state.range(0)), churn);
    PhysicsSystem& physics = PhysicsSystem::Of(*s.world);
    size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const bool got = physics.Raycast(s.rays[i++ % kRays], kRayLength, kAimMask, &hit);
        hits += got;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Raycast_Engine(benchmark::State& state) {
    Engine(state, 0);
}
void Native(benchmark::State& state, int churn) {
    Scene& s = SceneFor(static_cast<int>(state.range(0)), churn);
    PhysicsSystem& physics = PhysicsSystem::Of(*s.world);
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        const float d = physics.RaycastNative(s.rays[i++ % kRays], kRayLength);
        hits += d >= 0.0f;
        benchmark::DoNotOptimize(d);
    }
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
void BM_Raycast_Native(benchmark::State& state) {
    Native(state, 0);
}
void BM_Raycast_EngineAfterChurn(benchmark::State& state) {
    Engine(state, 10000);
}
void BM_Raycast_NativeAfterChurn(benchmark::State& state) {
    Native(state, 10000);
}

// Side by side in one loop: batches of the same rays alternate between two
// casters, so a busy machine slows both alike. Reports each one's time per
// cast and their ratio.
template <class A, class B>
void Alternate(benchmark::State& state, const std::vector<Ray>& rays, A first, B second) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 64;
    Clock::duration ta{}, tb{};
    size_t at = 0;
    std::int64_t casts = 0;
    bool firstLeads = true;
    for (auto _ : state) {
        const size_t from = at;
        auto runFirst = [&] {
            const auto t0 = Clock::now();
            for (int k = 0; k < kBatch; ++k)
                benchmark::DoNotOptimize(first(rays[(from + k) % kRays]));
            ta += Clock::now() - t0;
        };
        auto runSecond = [&] {
            const auto t0 = Clock::now();
            for (int k = 0; k < kBatch; ++k)
                benchmark::DoNotOptimize(second(rays[(from + k) % kRays]));
            tb += Clock::now() - t0;
        };
        // The batch that runs second finds the first one's data in the cache:
        // take turns leading.
        if (firstLeads) {
            runFirst();
            runSecond();
        } else {
            runSecond();
            runFirst();
        }
        firstLeads = !firstLeads;
        at += kBatch;
        casts += kBatch;
    }
    const double a = std::chrono::duration<double, std::nano>(ta).count() / static_cast<double>(casts);
    const double b = std::chrono::duration<double, std::nano>(tb).count() / static_cast<double>(casts);
    state.counters["first_ns"] = a;
    state.counters["second_ns"] = b;
    state.counters["ratio"] = a / b;
}

/// first = the engine's cast, second = the library's own ray test, same world.
void BM_SideBySide_EngineVsNative(benchmark::State& state) {
    Scene& s = SceneFor(static_cast<int>(state.range(0)), 0);
    PhysicsSystem& physics = PhysicsSystem::Of(*s.world);
    RaycastHit hit;
    Alternate(
        state, s.rays, [&](const Ray& r) { return physics.Raycast(r, kRayLength, kAimMask, &hit); },
        [&](const Ray& r) { return physics.RaycastNative(r, kRayLength); });
}

/// The same with aimed rays, where nearly every cast hits and fills its hit.
void BM_SideBySide_EngineVsNative_Aimed(benchmark::State& state) {
    Scene& s = SceneFor(static_cast<int>(state.range(0)), 0);
    PhysicsSystem& physics = PhysicsSystem::Of(*s.world);
    RaycastHit hit;
    size_t hits = 0, casts = 0;
    Alternate(
        state, s.aimed,
        [&](const Ray& r) {
            const bool got = physics.Raycast(r, kRayLength, kAimMask, &hit);
            hits += got;
            ++casts;
            return got;
        },
        [&](const Ray& r) { return physics.RaycastNative(r, kRayLength); });
    state.counters["hit_rate"] = casts ? static_cast<double>(hits) / static_cast<double>(casts) : 0.0;
}

/// first = the engine's cast after 10,000 create-and-destroy cycles, second = in a fresh world.
void BM_SideBySide_ChurnedVsFresh(benchmark::State& state) {
    Scene& fresh = SceneFor(static_cast<int>(state.range(0)), 0);
    Scene& churned = SceneFor(static_cast<int>(state.range(0)), 10000);
    PhysicsSystem& pf = PhysicsSystem::Of(*fresh.world);
    PhysicsSystem& pc = PhysicsSystem::Of(*churned.world);
    RaycastHit hit;
    Alternate(
        state, fresh.rays, [&](const Ray& r) { return pc.Raycast(r, kRayLength, kAimMask, &hit); },
        [&](const Ray& r) { return pf.Raycast(r, kRayLength, kAimMask, &hit); });
}

/// One physics step of a world of N resting colliders with 50 bullets flying
/// through it, set up as the game's are: kinematic bodies moved with
/// MovePosition (swept), taken back to the far side with SetPosition (a teleport).
void BM_PhysicsStep(benchmark::State& state) {
    World w;
    std::mt19937 rng(5);
    for (int i = 0; i < state.range(0); ++i)
        AddCollider(w, rng, i);
    std::vector<Rigidbody*> bullets;
    for (int i = 0; i < 50; ++i) {
        SceneObject& b = w.CreateObject("Bullet");
        b.SetPosition(RandomPoint(rng));
        auto& c = b.AddComponent<SphereCollider>();
        c.radius = 0.1f;
        c.isTrigger = true;
        auto& body = b.AddComponent<Rigidbody>();
        body.isKinematic = true;
        bullets.push_back(&body);
    }
    w.Frame(0.02f);
    for (auto _ : state) {
        for (Rigidbody* b : bullets) {
            SceneObject& o = b->Object();
            const Vec3 p = o.Position() + Vec3(2.0f, 0.0f, 0.0f); // 100 units/s
            if (p.x > kHalfWidth)
                o.SetPosition({-kHalfWidth, p.y, p.z});
            else
                b->MovePosition(p);
        }
        w.Frame(0.02f);
    }
}

} // namespace

BENCHMARK(BM_PhysicsStep)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SideBySide_EngineVsNative)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SideBySide_EngineVsNative_Aimed)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_SideBySide_ChurnedVsFresh)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Raycast_Native)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Raycast_Engine)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Raycast_EngineAfterChurn)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Raycast_NativeAfterChurn)->Arg(100)->Arg(1000)->Arg(10000);

BENCHMARK_MAIN();
