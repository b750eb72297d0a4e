// Concurrent GETs with the engine's web request (one worker thread each),
// each awaited by a frame routine of its own while the main thread steps
// frames, against a loopback server.
//
// The server runs in a child process forked before any thread exists, so the
// peak memory figure (getrusage maxrss, before versus after) is the client's
// alone: worker threads, curl handles and reply buffers.
//
// Counters: wall time per batch (the benchmark's own time), per_request (wall
// time divided by the requests of a batch), frames (frames stepped per batch)
// and maxrss_delta_kB.

#include "platform/core/World.h"
#include "platform/web/WebRequest.h"

#include "bench/ForkedServer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

namespace {

using bench_support::ForkedServer;
using bench_support::MaxRssKb;

class Owner : public platform::Component {
    GIANTS_COMPONENT(Owner)
};

platform::Routine Fetch(std::string url, int* arrived, int* failed) {
    auto request = platform::WebRequest::Get(std::move(url));
    co_await *request;
    ++*arrived;
    if (!request->Succeeded() || request->Bytes().size() != 4096) ++*failed;
}

void BM_ConcurrentWebRequestsAwaitedByRoutines(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    static ForkedServer server(std::string(4096, 'x')); // forked once, before the first worker thread
    if (!server.Ok()) {
        state.SkipWithError("no loopback server");
        return;
    }
    platform::WebRequest::GlobalInit();
    platform::World world;
    Owner& owner = world.CreateObject("Owner").AddComponent<Owner>();
    const std::string url = server.Url("/file");

    const long rssBefore = MaxRssKb();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        int arrived = 0;
        int failed = 0;
        for (int i = 0; i < count; ++i)
            owner.StartRoutine(Fetch(url, &arrived, &failed));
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
    state.counters["per_request"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["maxrss_delta_kB"] = static_cast<double>(MaxRssKb() - rssBefore);
}

BENCHMARK(BM_ConcurrentWebRequestsAwaitedByRoutines)
    ->Arg(1)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
