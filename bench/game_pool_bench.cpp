// The object pool against copying and destroying: a bullet-sized template
// (a body and a trail, each with a renderer; once without and once with a
// trigger collider) taken and given back through ObjectPool, in turns with
// Instantiate plus Destroy of the same template (BM_PoolAgainstCopy). Both
// end a frame every 64 operations, so the copies' deferred destruction is
// reaped and both pay the same frame overhead.
//
// Figures to read: the time per operation of each ("speedup" is copy time /
// pool time, round by round in the same run) and the allocations per
// operation, counted through every entry of the C allocator (malloc, calloc,
// realloc, the aligned ones) and operator new (AllocationCounter.h). Goals:
// the pool at least 10 times faster without a collider and 1.5 times with
// one; no allocation of any kind per get and recycle, with a collider too.

#include "game/combat/ObjectPool.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"

#include "bench/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace giants;

using namespace platform;

namespace {

constexpr int kOpsPerFrame = 64;

struct Scene {
    std::unique_ptr<World> world;
    SceneObject* bullet = nullptr;

    Scene(bool collider, const std::string& name, bool tail = true) {
        Log::ClearSinks();
        world = std::make_unique<World>();
        bullet = &world->CreateTemplate(name);
        bullet->SetLayer(2);
        bullet->AddComponent<MeshRenderer>().SetMesh(MeshRef::Sphere());
        if (collider) {
            auto& c = bullet->AddComponent<SphereCollider>();
            c.isTrigger = true;
            c.radius = 0.2f;
        }
        if (tail)
            world->CreateObject("Tail", bullet).AddComponent<MeshRenderer>().SetMesh(MeshRef::Capsule());
        world->Frame(1.0f / 60.0f);
    }
};

// Median of `v` (taken by value: it is sorted).
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Tally {
    long long ops = 0;
    long long allocs = 0;        // everything, the frames included
    long long recycleAllocs = 0; // inside the recycles
    long long opAllocs = 0;      // inside get, activate and recycle (or copy and destroy), frames left out
};

/// kOpsPerFrame gets, activations and recycles of the scene's bullet, then
/// the frame; returns the seconds it took.
double PoolRound(Scene& scene, Tally& t) {
    ObjectPool& pool = ObjectPool::GetInstance();
    const long long start = AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kOpsPerFrame; ++i) {
        const long long before = AllocationCount();
        SceneObject* b = pool.GetObj(*scene.bullet);
        b->SetActive(true);
        const long long mid = AllocationCount();
        pool.RecycleObj(b);
        const long long after = AllocationCount();
        t.recycleAllocs += after - mid;
        t.opAllocs += after - before;
    }
    scene.world->Frame(1.0f / 60.0f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.allocs += AllocationCount() - start;
    t.ops += kOpsPerFrame;
    return seconds;
}

/// kOpsPerFrame copies and destructions of the scene's bullet, then the
/// frame that reaps them; returns the seconds it took.
double CopyRound(Scene& scene, Tally& t) {
    const long long start = AllocationCount();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kOpsPerFrame; ++i) {
        const long long before = AllocationCount();
        SceneObject& copy = scene.world->Instantiate(*scene.bullet);
        scene.world->Destroy(copy);
        t.opAllocs += AllocationCount() - before;
    }
    scene.world->Frame(1.0f / 60.0f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.allocs += AllocationCount() - start;
    t.ops += kOpsPerFrame;
    return seconds;
}

// The pool and copying in turns in one run: each iteration is a round of
// the pool (kOpsPerFrame operations and a frame) followed by a round of
// copying, so both see the same load from the rest of the machine. Figures:
// "pool_ns" and "copy_ns" (medians over the rounds, per operation, the
// frame included), "speedup" (median of each iteration's copy / pool),
// "allocs_per_recycle" and "allocs_per_op" (get, activate, recycle; every
// allocation, C allocator included), "pool_allocs_per_op_with_frames" and
// "copy_allocs_per_op".
void BM_PoolAgainstCopy(benchmark::State& state) {
    const bool collider = state.range(0) != 0;
    Scene pooled(collider, collider ? "PoolBulletC" : "PoolBullet");
    Scene copied(collider, collider ? "CopyBulletC" : "CopyBullet");
    Tally warm;
    for (int i = 0; i < 4; ++i) { // the lists exist and have their storage
        PoolRound(pooled, warm);
        CopyRound(copied, warm);
    }
    Tally pool, copy;
    std::vector<double> poolNs, copyNs, ratios;
    for (auto _ : state) {
        const double p = PoolRound(pooled, pool) / kOpsPerFrame;
        const double c = CopyRound(copied, copy) / kOpsPerFrame;
        poolNs.push_back(p * 1e9);
        copyNs.push_back(c * 1e9);
        ratios.push_back(c / p);
    }
    const auto per = [](long long n, const Tally& t) {
        return t.ops ? static_cast<double>(n) / static_cast<double>(t.ops) : 0.0;
    };
    state.counters["collider"] = collider ? 1 : 0;
    state.counters["pool_ns"] = Median(poolNs);
    state.counters["copy_ns"] = Median(copyNs);
    state.counters["speedup"] = Median(ratios);
    state.counters["allocs_per_recycle"] = per(pool.recycleAllocs, pool);
    state.counters["allocs_per_op"] = per(pool.opAllocs, pool);
    state.counters["pool_allocs_per_op_with_frames"] = per(pool.allocs, pool);
    state.counters["copy_allocs_per_op"] = per(copy.opAllocs, copy);
}
BENCHMARK(BM_PoolAgainstCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The body alone, without the trail: what the pool itself allocates per recycle
// (an object with children makes the platform copy its child list at every
// activation change).
void BM_PoolGetRecycleNoChildren(benchmark::State& state) {
    Scene scene(false, "PoolLoneBullet", false);
    Tally t;
    PoolRound(scene, t);
    t = {};
    for (auto _ : state)
        PoolRound(scene, t);
    state.counters["allocs_per_recycle"] = static_cast<double>(t.recycleAllocs) / static_cast<double>(t.ops);
    state.counters["allocs_per_op"] = static_cast<double>(t.opAllocs) / static_cast<double>(t.ops);
}
BENCHMARK(BM_PoolGetRecycleNoChildren)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
