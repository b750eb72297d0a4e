// The object pool against copying and destroying: a bullet-sized template
// (a body and a trail, each with a renderer; once without and once with a
// trigger collider) taken and given back through ObjectPool, side by side
// with Instantiate plus Destroy of the same template. Both variants end a
// frame every 64 operations, so the copies' deferred destruction is reaped
// and both pay the same frame overhead.
//
// Figures to read: the time per operation of each variant ("speedup" on the
// pool rows is copy time / pool time, measured in the same run) and
// "allocs_per_recycle" / "allocs_per_op", counted with a global operator new
// hook. Goals: the pool at least 10 times faster without a collider and 1.5
// times with one; no heap allocation per recycle.

#include "game/combat/ObjectPool.h"
#include "platform/core/Log.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"

#include "bench/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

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

/// Seconds per op of copying and destroying, for the pool rows' speedup.
double CopySeconds(bool collider) {
    Scene scene(collider, collider ? "CopyProbeC" : "CopyProbe");
    const int ops = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < ops; ++i) {
        SceneObject& copy = scene.world->Instantiate(*scene.bullet);
        scene.world->Destroy(copy);
        if ((i + 1) % kOpsPerFrame == 0) scene.world->Frame(1.0f / 60.0f);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / ops;
}

/// The timed loop of the pool rows: get, activate and recycle the scene's
/// bullet, a frame every kOpsPerFrame operations; sets the allocation
/// counters and returns the seconds an operation took.
double GetRecycleLoop(benchmark::State& state, Scene& scene) {
    ObjectPool& pool = ObjectPool::GetInstance();
    // Warm up: the list exists and has its storage.
    for (int i = 0; i < 4; ++i)
        pool.RecycleObj(pool.GetObj(*scene.bullet));
    long long recycleAllocs = 0, ops = 0, allocs = 0;
    int n = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const long long before = AllocationCount();
        SceneObject* b = pool.GetObj(*scene.bullet);
        b->SetActive(true);
        const long long mid = AllocationCount();
        pool.RecycleObj(b);
        const long long after = AllocationCount();
        recycleAllocs += after - mid;
        allocs += after - before;
        ++ops;
        if (++n % kOpsPerFrame == 0) scene.world->Frame(1.0f / 60.0f);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["allocs_per_recycle"] = static_cast<double>(recycleAllocs) / static_cast<double>(ops);
    state.counters["allocs_per_op"] = static_cast<double>(allocs) / static_cast<double>(ops);
    return seconds / static_cast<double>(ops);
}

void BM_PoolGetRecycle(benchmark::State& state) {
    const bool collider = state.range(0) != 0;
    Scene scene(collider, collider ? "PoolBulletC" : "PoolBullet");
    const double poolSeconds = GetRecycleLoop(state, scene);
    state.counters["collider"] = collider ? 1 : 0;
    state.counters["speedup"] = CopySeconds(collider) / poolSeconds;
}
BENCHMARK(BM_PoolGetRecycle)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond)->MinTime(1.0);

// The body alone, without the trail: what the pool itself allocates per recycle
// (an object with children makes the platform copy its child list at every
// activation change).
void BM_PoolGetRecycleNoChildren(benchmark::State& state) {
    Scene scene(false, "PoolLoneBullet", false);
    GetRecycleLoop(state, scene);
}
BENCHMARK(BM_PoolGetRecycleNoChildren)->Unit(benchmark::kNanosecond)->MinTime(1.0);

void BM_CopyDestroy(benchmark::State& state) {
    const bool collider = state.range(0) != 0;
    Scene scene(collider, collider ? "CopyBulletC" : "CopyBullet");
    long long allocs = 0, ops = 0;
    int n = 0;
    for (auto _ : state) {
        const long long before = AllocationCount();
        SceneObject& copy = scene.world->Instantiate(*scene.bullet);
        scene.world->Destroy(copy);
        allocs += AllocationCount() - before;
        ++ops;
        if (++n % kOpsPerFrame == 0) scene.world->Frame(1.0f / 60.0f);
    }
    state.counters["collider"] = collider ? 1 : 0;
    state.counters["allocs_per_op"] = static_cast<double>(allocs) / static_cast<double>(ops);
}
BENCHMARK(BM_CopyDestroy)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
