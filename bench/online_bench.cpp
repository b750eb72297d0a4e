// Concurrent untimed GETs (HttpUtils::AsyncHttpGet, one thread each) against
// a loopback server, each reply handed to the main thread through the loom
// and counted there while the main thread steps frames.
//
// The server runs in a child process forked before any thread exists, so it
// counts against nothing measured here. The peak memory figure is taken in a
// process of its own for each repetition (the program runs itself again): one
// warm-up request, then the peak resident memory (VmHWM) before and after one
// batch, so it is the growth that batch causes (worker threads, easy handles,
// reply buffers), not whatever an earlier, larger batch left as the peak.
//
// Counters: wall time per batch (the benchmark's own time), per_request (wall
// time divided by the requests of a batch), frames (frames stepped per
// batch) and maxrss_delta_kB (peak growth of one batch in a fresh process).

#include "platform/core/World.h"
#include "sdk/core/UFThreadLoom.h"
#include "services/http/HttpUtils.h"

#include "bench/ForkedServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

using bench_support::ForkedServer;
using bench_support::MaxRssKb;

/// Queues `count` GETs whose replies come back through the loom, and steps
/// frames until all have been handed over; the frames stepped go to `frames`.
/// False if a reply is missing or empty.
bool RunBatch(platform::World& world, const std::string& url, int count, std::uint64_t& frames) {
    int arrived = 0; // main thread only
    int failed = 0;
    for (int i = 0; i < count; ++i)
        HttpUtils::AsyncHttpGet(url, {}, [&arrived, &failed](const std::string& text) {
            UFThreadLoom::QueueOnMainThread([&arrived, &failed, ok = !text.empty()] {
                ++arrived;
                if (!ok) ++failed;
            });
        });
    // The main thread keeps stepping frames until every reply has been handed over.
    for (int f = 0; arrived < count && f < 1000000; ++f) {
        world.Frame(1.0f / 60.0f);
        ++frames;
        std::this_thread::yield();
    }
    return arrived == count && failed == 0;
}

/// The fresh process: one warm-up request, then one batch of `count`; prints
/// the batch's peak growth in kB.
int FreshProcessBatch(const std::string& url, int count) {
    HttpUtils::GlobalInit();
    platform::World world;
    world.CreateObject("UFThreadLoom").AddComponent<UFThreadLoom>();
    std::uint64_t frames = 0;
    if (!RunBatch(world, url, 1, frames)) return 1;
    const long before = MaxRssKb();
    const bool ok = before >= 0 && RunBatch(world, url, count, frames);
    const long growth = MaxRssKb() - before;
    HttpUtils::WaitIdle(std::chrono::seconds(30));
    if (!ok) return 1;
    std::printf("%ld\n", growth);
    return 0;
}

void BM_ConcurrentGetsToMainThread(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    static ForkedServer server(
        R"({"code":"0","msg":"","content":1766466000})"); // forked once, before the first worker thread
    if (!server.Ok()) {
        state.SkipWithError("no loopback server");
        return;
    }
    HttpUtils::GlobalInit();
    UFThreadLoom::ResetForTesting();
    platform::World world;
    world.CreateObject("UFThreadLoom").AddComponent<UFThreadLoom>();
    const std::string url = server.Url("/app/v1/game/gettime");

    std::uint64_t frames = 0;
    bool ok = true;
    for (auto _ : state) {
        if (!RunBatch(world, url, count, frames)) {
            ok = false;
            break;
        }
    }
    HttpUtils::WaitIdle(std::chrono::seconds(30));
    if (!ok) {
        state.SkipWithError("replies missing or failed");
        return;
    }
    const long peak = bench_support::RunInFreshProcess({url, std::to_string(count)});
    if (peak < 0) {
        state.SkipWithError("the fresh-process batch failed");
        return;
    }
    state.counters["per_request"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["maxrss_delta_kB"] = static_cast<double>(peak);
}

BENCHMARK(BM_ConcurrentGetsToMainThread)->Arg(1)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == bench_support::kFreshProcessFlag)
        return FreshProcessBatch(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
