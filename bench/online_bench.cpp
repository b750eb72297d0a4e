// Concurrent untimed GETs (HttpUtils::AsyncHttpGet, one thread each) against
// a loopback server, each reply handed to the main thread through the loom
// and counted there while the main thread steps frames.
//
// The server runs in a child process forked before any thread exists, so the
// peak memory figure (getrusage maxrss, before versus after) is the client's
// alone: worker threads, easy handles and reply buffers.
//
// Counters: wall time per batch (the benchmark's own time), per_request (wall
// time divided by the requests of a batch), frames (frames stepped per
// batch) and maxrss_delta_kB (peak memory growth since the first batch).

#include "platform/core/World.h"
#include "sdk/core/UFThreadLoom.h"
#include "services/http/HttpUtils.h"

#include "bench/ForkedServer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using bench_support::ForkedServer;
using bench_support::MaxRssKb;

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

    // Peak growth since the first batch of the run, whichever repetition this is.
    static const long rssBefore = MaxRssKb();
    std::uint64_t frames = 0;
    for (auto _ : state) {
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
        if (arrived < count || failed > 0) {
            state.SkipWithError("replies missing or failed");
            break;
        }
    }
    HttpUtils::WaitIdle(std::chrono::seconds(30));
    state.counters["per_request"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["maxrss_delta_kB"] = static_cast<double>(MaxRssKb() - rssBefore);
}

BENCHMARK(BM_ConcurrentGetsToMainThread)->Arg(1)->Arg(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
