// The loom against a lock-free reference queue: 1, 4 and 8 producer threads
// queue actions while the main thread drains every 2 ms, as a frame would.
//
// Two loads, each on both queues:
//   flood   producers queue as fast as they can (queued_per_s is the figure);
//   paced   each producer queues a burst of 100 actions every 0.5 ms, so both
//           queues are drained while producers are busy, under the same
//           schedule (drain_ns_per_action is the figure).
// Counters per run:
//   drain_ns_per_action  main-thread time spent draining and running, per action
//   queued_per_s         actions queued per second of producer wall time
// The action itself only bumps a counter, so the figures are the queues' own.

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "sdk/core/UFThreadLoom.h"

#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kActionsPerRun = 400000;      // flood
constexpr int kPacedActionsPerRun = 100000; // paced: 0.5 s for one producer
constexpr auto kFrame = std::chrono::milliseconds(2);
constexpr int kBurst = 100;
constexpr auto kBurstGap = std::chrono::microseconds(500);

struct RunResult {
    double drainSeconds = 0;
    double produceSeconds = 0;
    long long drained = 0;
};

// Runs `producers` threads that each call `push` for their share, while the
// calling thread calls `drain` every 2 ms until everything ran.
template <class Push, class Drain>
RunResult Run(int producers, bool paced, Push push, Drain drain, const std::atomic<long long>& ran) {
    RunResult r;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::atomic<Clock::rep> lastFinish{0};
    const int share = (paced ? kPacedActionsPerRun : kActionsPerRun) / producers;
    const long long total = static_cast<long long>(share) * producers;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            auto nextBurst = Clock::now();
            for (int i = 0; i < share; ++i) {
                push();
                if (paced && (i + 1) % kBurst == 0) {
                    nextBurst += kBurstGap;
                    std::this_thread::sleep_until(nextBurst);
                }
            }
            const Clock::rep now = Clock::now().time_since_epoch().count();
            for (Clock::rep seen = lastFinish.load();
                 seen < now && !lastFinish.compare_exchange_weak(seen, now);) {
            }
            ++finished;
        });
    while (ready.load() < producers)
        std::this_thread::yield();
    const auto start = Clock::now();
    go = true;
    auto nextFrame = start + kFrame;
    while (ran.load(std::memory_order_relaxed) < total) {
        std::this_thread::sleep_until(nextFrame);
        nextFrame += kFrame;
        const auto t0 = Clock::now();
        drain();
        r.drainSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    for (auto& t : threads)
        t.join();
    r.produceSeconds =
        std::chrono::duration<double>(Clock::time_point(Clock::duration(lastFinish.load())) - start).count();
    r.drained = total;
    return r;
}

void Report(benchmark::State& state, const RunResult& sum, int runs) {
    state.counters["drain_ns_per_action"] = sum.drainSeconds * 1e9 / static_cast<double>(sum.drained);
    state.counters["queued_per_s"] = static_cast<double>(sum.drained) / sum.produceSeconds;
    state.counters["runs"] = runs;
}

void BM_LoomQueueAndDrain(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const bool paced = state.range(1) != 0;
    RunResult sum;
    int runs = 0;
    for (auto _ : state) {
        UFThreadLoom::ResetForTesting();
        platform::World world;
        world.CreateObject("UFThreadLoom").AddComponent<UFThreadLoom>();
        std::atomic<long long> ran{0};
        // The world has nothing but the loom, so a frame is the loom's drain.
        const RunResult r = Run(
            producers, paced,
            [&] { UFThreadLoom::QueueOnMainThread([&ran] { ran.fetch_add(1, std::memory_order_relaxed); }); },
            [&] { world.Frame(0.002f); }, ran);
        sum.drainSeconds += r.drainSeconds;
        sum.produceSeconds += r.produceSeconds;
        sum.drained += r.drained;
        ++runs;
        state.SetIterationTime(r.produceSeconds);
    }
    UFThreadLoom::ResetForTesting();
    Report(state, sum, runs);
}

void BM_ConcurrentQueueAndDrain(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const bool paced = state.range(1) != 0;
    RunResult sum;
    int runs = 0;
    for (auto _ : state) {
        moodycamel::ConcurrentQueue<std::function<void()>> queue;
        std::atomic<long long> ran{0};
        std::vector<std::function<void()>> batch(4096);
        const RunResult r = Run(
            producers, paced, [&] { queue.enqueue([&ran] { ran.fetch_add(1, std::memory_order_relaxed); }); },
            [&] {
                // A frame's worth: everything queued so far.
                for (std::size_t n; (n = queue.try_dequeue_bulk(batch.begin(), batch.size())) > 0;)
                    for (std::size_t i = 0; i < n; ++i) {
                        batch[i]();
                        batch[i] = nullptr;
                    }
            },
            ran);
        sum.drainSeconds += r.drainSeconds;
        sum.produceSeconds += r.produceSeconds;
        sum.drained += r.drained;
        ++runs;
        state.SetIterationTime(r.produceSeconds);
    }
    Report(state, sum, runs);
}

} // namespace

// Arguments: producers, paced (0 flood, 1 paced). Loom and reference alternate
// so both see the same machine.
void Loads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"producers", "paced"})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
BENCHMARK(BM_LoomQueueAndDrain)->Apply(Loads)->Args({1, 0})->Args({4, 0})->Args({8, 0});
BENCHMARK(BM_ConcurrentQueueAndDrain)->Apply(Loads)->Args({1, 0})->Args({4, 0})->Args({8, 0});
BENCHMARK(BM_LoomQueueAndDrain)->Apply(Loads)->Args({1, 1})->Args({4, 1})->Args({8, 1});
BENCHMARK(BM_ConcurrentQueueAndDrain)->Apply(Loads)->Args({1, 1})->Args({4, 1})->Args({8, 1});

BENCHMARK_MAIN();
