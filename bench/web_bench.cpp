// Concurrent GETs with the engine's web request (one worker thread each),
// each awaited by a frame routine of its own while the main thread steps
// frames, against a loopback server.
//
// The server runs in a child process forked before any thread exists, so it
// counts against nothing measured here. The peak memory figure is taken in a
// process of its own for each repetition (the program runs itself again): one
// warm-up request, then the peak resident memory (VmHWM) before and after one
// batch, so it is the growth that batch causes (worker threads, curl handles,
// reply buffers), not whatever an earlier, larger batch left as the peak.
//
// Counters: wall time per batch (the benchmark's own time), per_request (wall
// time divided by the requests of a batch), frames (frames stepped per batch)
// and maxrss_delta_kB (peak growth of one batch in a fresh process).

#include "platform/core/World.h"
#include "platform/web/WebRequest.h"

#include "bench/ForkedServer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

using bench_support::ForkedServer;
using bench_support::MaxRssKb;

constexpr std::size_t kReplyBytes = 4096;

class Owner : public platform::Component {
    GIANTS_COMPONENT(Owner)
};

platform::Routine Fetch(std::string url, int* arrived, int* failed) {
    auto request = platform::WebRequest::Get(std::move(url));
    co_await *request;
    ++*arrived;
    if (!request->Succeeded() || request->Bytes().size() != kReplyBytes) ++*failed;
}

/// Starts `count` fetches and steps frames until all have arrived; the frames
/// stepped go to `frames`. False if a reply is missing or wrong.
bool RunBatch(platform::World& world, Owner& owner, const std::string& url, int count,
              std::uint64_t& frames) {
    int arrived = 0;
    int failed = 0;
    for (int i = 0; i < count; ++i)
        owner.StartRoutine(Fetch(url, &arrived, &failed));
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
    platform::WebRequest::GlobalInit();
    platform::World world;
    Owner& owner = world.CreateObject("Owner").AddComponent<Owner>();
    std::uint64_t frames = 0;
    if (!RunBatch(world, owner, url, 1, frames)) return 1;
    const long before = MaxRssKb();
    if (before < 0 || !RunBatch(world, owner, url, count, frames)) return 1;
    std::printf("%ld\n", MaxRssKb() - before);
    return 0;
}

void BM_ConcurrentWebRequestsAwaitedByRoutines(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    static ForkedServer server(std::string(kReplyBytes, 'x')); // forked once, before the first worker thread
    if (!server.Ok()) {
        state.SkipWithError("no loopback server");
        return;
    }
    platform::WebRequest::GlobalInit();
    platform::World world;
    Owner& owner = world.CreateObject("Owner").AddComponent<Owner>();
    const std::string url = server.Url("/file");

    std::uint64_t frames = 0;
    bool ok = true;
    for (auto _ : state) {
        if (!RunBatch(world, owner, url, count, frames)) {
            ok = false;
            break;
        }
    }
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

BENCHMARK(BM_ConcurrentWebRequestsAwaitedByRoutines)
    ->Arg(1)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
