// The loom against a lock-free reference queue: 1, 4 and 8 producer threads
// queue actions while the main thread drains every 2 ms, as a frame would;
// the two take turns, a run of each per iteration (BM_LoomAgainstReference).
//
// Two loads, each on both queues, and both queues under the same drain
// schedule (a drain every 2 ms from the moment producers start):
//   flood   for 10 ms (5 frames) each producer queues as fast as it can,
//           then stops; the frames go on until everything ran. Both queues are
//           drained while their producers are still pushing, so a queue whose
//           producers are fast does not get to drain an idle queue;
//   paced   each producer queues a burst of 100 actions every 0.5 ms.
// Counters (prefixed "loom_" and "ref_"), over all runs of each:
//   drain_ns_per_action  main-thread time spent draining and running, per action
//   queued_per_s         actions queued per second of producer wall time, all producers
//   push_ns              what one push costs its producer: producer thread
//                        time spent pushing, per action (flood only; paced
//                        producers mostly sleep)
// The action itself only bumps a counter, so the figures are the queues' own.
//
// BM_SharedTicketFloor measures what one order between producers costs at
// least: the same producers, flooding for 10 ms, each doing a fetch_add on
// one shared counter (the loom's push does that once, then writes an entry
// of its own stream). With entry:0 that is all a producer does; with entry:1
// it also moves a fresh action with the ticket into a 256-entry ring of its
// own, as a push does, but nothing drains it. Its push_ns is the floor under
// the loom's.

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "sdk/core/UFThreadLoom.h"

#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFloodTime = std::chrono::milliseconds(10);
constexpr int kPacedActionsPerRun = 100000; // paced: 0.5 s for one producer
constexpr auto kFrame = std::chrono::milliseconds(2);
constexpr int kBurst = 100;
constexpr auto kBurstGap = std::chrono::microseconds(500);

// What the actions bump: only the main thread writes it (so no locked
// instruction), on a cache line of its own (so its writes do not take away
// the line of anything the producers read, such as their push closure).
struct alignas(64) RanCount {
    std::atomic<long long> value{0};
    void Bump() { value.store(value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    long long Read() const { return value.load(std::memory_order_relaxed); }
};

struct RunResult {
    double drainSeconds = 0;
    double produceSeconds = 0;    // from the start to the last producer's last push
    double pushThreadSeconds = 0; // summed over producers: each one's time spent pushing
    long long drained = 0;

    void Add(const RunResult& r) {
        drainSeconds += r.drainSeconds;
        produceSeconds += r.produceSeconds;
        pushThreadSeconds += r.pushThreadSeconds;
        drained += r.drained;
    }
};

// Runs `producers` threads that call `push` (paced: each its share, in
// bursts; flood: as often as they can until the flood time is over), while
// the calling thread calls `drain` every 2 ms until everything pushed ran.
template <class Push, class Drain>
RunResult Run(int producers, bool paced, Push push, Drain drain, const RanCount& ran) {
    RunResult r;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::atomic<long long> pushed{0};
    std::atomic<Clock::rep> lastFinish{0};
    std::atomic<Clock::rep> pushTime{0};
    const int share = kPacedActionsPerRun / producers;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&] {
            ++ready;
            while (!go.load())
                std::this_thread::yield();
            const auto began = Clock::now();
            auto nextBurst = began;
            long long mine = 0;
            if (paced) {
                for (int i = 0; i < share; ++i) {
                    push();
                    if ((i + 1) % kBurst == 0) {
                        nextBurst += kBurstGap;
                        std::this_thread::sleep_until(nextBurst);
                    }
                }
                mine = share;
            } else {
                // Each producer watches the clock itself (once per 64 pushes, so it
                // costs a push next to nothing): a main thread busy draining must
                // not stretch the flood.
                const auto until = began + kFloodTime;
                do {
                    for (int i = 0; i < 64; ++i)
                        push();
                    mine += 64;
                } while (Clock::now() < until);
            }
            const auto ended = Clock::now();
            pushTime.fetch_add((ended - began).count());
            pushed.fetch_add(mine);
            const Clock::rep now = ended.time_since_epoch().count();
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
    for (;;) {
        if (finished.load() == producers && ran.Read() >= pushed.load()) break;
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
    r.pushThreadSeconds = std::chrono::duration<double>(Clock::duration(pushTime.load())).count();
    r.drained = pushed.load();
    return r;
}

void Report(benchmark::State& state, const char* prefix, const RunResult& sum, bool paced) {
    const double actions = static_cast<double>(sum.drained);
    const std::string p(prefix);
    state.counters[p + "drain_ns_per_action"] = sum.drainSeconds * 1e9 / actions;
    state.counters[p + "queued_per_s"] = actions / sum.produceSeconds;
    if (!paced) state.counters[p + "push_ns"] = sum.pushThreadSeconds * 1e9 / actions;
}

// One run of the loom under `producers`.
RunResult LoomRun(int producers, bool paced) {
    UFThreadLoom::ResetForTesting();
    RunResult r;
    {
        platform::World world;
        world.CreateObject("UFThreadLoom").AddComponent<UFThreadLoom>();
        RanCount ran;
        // The world has nothing but the loom, so a frame is the loom's drain.
        r = Run(
            producers, paced, [&] { UFThreadLoom::QueueOnMainThread([&ran] { ran.Bump(); }); },
            [&] { world.Frame(0.002f); }, ran);
    }
    UFThreadLoom::ResetForTesting();
    return r;
}

// One run of the reference queue under the same load.
RunResult ReferenceRun(int producers, bool paced) {
    moodycamel::ConcurrentQueue<std::function<void()>> queue;
    RanCount ran;
    std::vector<std::function<void()>> batch(4096);
    return Run(
        producers, paced, [&] { queue.enqueue([&ran] { ran.Bump(); }); },
        [&] {
            // A frame's worth: what was queued when the drain began, as the
            // loom takes its list in one swap (under a flood, draining until
            // empty would never end).
            for (std::size_t left = queue.size_approx(), n;
                 left > 0 && (n = queue.try_dequeue_bulk(batch.begin(), std::min(left, batch.size()))) > 0;
                 left -= n)
                for (std::size_t i = 0; i < n; ++i) {
                    batch[i]();
                    batch[i] = nullptr;
                }
        },
        ran);
}

// The loom and the reference in turns, a run of each per iteration, so both
// see the same machine: "loom_*" and "ref_*" are each one's figures over all
// its runs, "drain_ratio" the loom's drain cost per action over the
// reference's (the median of the iterations' ratios).
void BM_LoomAgainstReference(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const bool paced = state.range(1) != 0;
    RunResult loom, reference;
    std::vector<double> ratios;
    int runs = 0;
    for (auto _ : state) {
        const RunResult a = LoomRun(producers, paced);
        const RunResult b = ReferenceRun(producers, paced);
        loom.Add(a);
        reference.Add(b);
        ratios.push_back((a.drainSeconds / static_cast<double>(a.drained)) /
                         (b.drainSeconds / static_cast<double>(b.drained)));
        ++runs;
        state.SetIterationTime(a.produceSeconds + b.produceSeconds);
    }
    Report(state, "loom_", loom, paced);
    Report(state, "ref_", reference, paced);
    std::sort(ratios.begin(), ratios.end());
    state.counters["drain_ratio"] = ratios[ratios.size() / 2];
    state.counters["runs"] = runs;
}

void BM_SharedTicketFloor(benchmark::State& state) {
    const int producers = static_cast<int>(state.range(0));
    const bool withEntry = state.range(1) != 0;
    double threadSeconds = 0;
    double wallSeconds = 0;
    long long ops = 0;
    for (auto _ : state) {
        alignas(64) std::atomic<std::uint64_t> ticket{0};
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<Clock::rep> busy{0};
        std::atomic<long long> done{0};
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&] {
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                const auto began = Clock::now();
                const auto until = began + kFloodTime;
                long long mine = 0;
                struct Entry {
                    std::atomic<std::uint64_t> ticket{0};
                    std::function<void()> action;
                };
                std::vector<Entry> ring(withEntry ? 256 : 0);
                std::size_t next = 0;
                long long sink = 0;
                do {
                    for (int i = 0; i < 64; ++i) {
                        const std::uint64_t t = ticket.fetch_add(1, std::memory_order_relaxed);
                        if (withEntry) {
                            std::function<void()> action = [&sink] { ++sink; };
                            Entry& e = ring[next++ & 255];
                            e.action.swap(action);
                            e.ticket.store(t, std::memory_order_release);
                        }
                    }
                    mine += 64;
                } while (Clock::now() < until);
                busy.fetch_add((Clock::now() - began).count());
                done.fetch_add(mine);
            });
        while (ready.load() < producers)
            std::this_thread::yield();
        const auto start = Clock::now();
        go = true;
        for (auto& t : threads)
            t.join();
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        wallSeconds += wall;
        threadSeconds += std::chrono::duration<double>(Clock::duration(busy.load())).count();
        ops += done.load();
        state.SetIterationTime(wall);
    }
    state.counters["push_ns"] = threadSeconds * 1e9 / static_cast<double>(ops);
    state.counters["queued_per_s"] = static_cast<double>(ops) / wallSeconds;
}

} // namespace

// Arguments: producers, paced (0 flood, 1 paced). Loom and reference take
// turns within each iteration (BM_LoomAgainstReference).
void Loads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"producers", "paced"})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}
BENCHMARK(BM_LoomAgainstReference)->Apply(Loads)->ArgsProduct({{1, 4, 8}, {0, 1}});
BENCHMARK(BM_SharedTicketFloor)
    ->ArgNames({"producers", "entry"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->ArgsProduct({{1, 4, 8}, {0, 1}});

BENCHMARK_MAIN();
